/*
 * Normalizes the output directory text and checks its length against the path buffer.
 */
#include "engine/ResultDir.h"

#include "engine/EngineSetupCheck.h"
#include "engine/EngineState.h"

namespace Engine {

std::string SqueezeSpaces(const char* source) {
    std::string out;
    if (source == nullptr) return out;
    // For example, "  a  b " becomes "a b".
    bool lastWasSpace = true; // drops leading spaces
    for (const char* c = source; *c != '\0'; ++c) {
        if (*c != ' ') {
            out.push_back(*c);
            lastWasSpace = false;
        } else if (!lastWasSpace) {
            out.push_back(' ');
            lastWasSpace = true;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool ResultDirFits(const std::string& squeezed) {
    // With a 260-byte buffer and 36-character names, directories of up to 222 characters fit.
    return squeezed.size() + 1 + LongestResultName + 1 <= static_cast<std::size_t>(PathBufferSize);
}

} // namespace Engine
