#include "main/core/GraphFileNames.h"

#include "base/Cp1251.h"

#include <QList>

namespace Main {

std::string GraphFileNameFor(const QString& caption) {
    // Every character kept is one byte in the project file, whose file-name field holds 254,
    // and the disk takes names of at most 255 bytes of UTF-8: a longer name would come back
    // cut, or not be written at all.
    constexpr std::size_t MaxFieldChars = 254 - 4;
    constexpr std::size_t MaxNameBytes = 255 - 4;
    std::string name;
    std::size_t chars = 0;
    for (const uint code : caption.toUcs4()) {
        const std::string one =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toStdString();
        const bool survives = Base::Cp1251ToUtf8(Base::Utf8ToCp1251(one)) == one;
        const bool separator = code == '/' || code == '\\';
        const std::string kept = survives && !separator ? one : std::string("_");
        if (chars + 1 > MaxFieldChars || name.size() + kept.size() > MaxNameBytes) break;
        name += kept;
        ++chars;
    }
    return name + ".gdt";
}

bool IsPlainGraphFileName(const std::string& name) {
    static const std::string suffix = ".gdt";
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find_first_of("/\\") != std::string::npos) return false;
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace Main
