// The output directory as the engine keeps it: blanks squeezed, one separator appended.
#pragma once

#include <string>

namespace Engine {

// Drops leading spaces, turns every run of spaces into one space and drops a final space. Only
// the space character counts as blank; a null pointer reads as an empty string.
std::string SqueezeSpaces(const char* source);

// The separator appended to the squeezed directory.
inline constexpr char DirSeparator = '/';

// Whether the squeezed directory, its separator and the longest result-file name fit the path
// buffer with the terminator.
bool ResultDirFits(const std::string& squeezed);

} // namespace Engine
