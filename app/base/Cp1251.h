// Windows-1251, the 8-bit code page of the text fields in the program's files. Conversions
// happen at the file boundary only; inside the program text is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Base {

// UTF-8 text to Windows-1251. A character with no Windows-1251 form, or a broken UTF-8
// sequence, becomes '?', so nothing unreadable is ever written.
std::string Utf8ToCp1251(std::string_view utf8);

// Windows-1251 bytes to UTF-8. The one unassigned byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);

// UTF-8 text as Windows-1251 cut to at most maxBytes bytes. Every Windows-1251 character is one
// byte, so the cut always falls on a character boundary.
std::string Utf8ToCp1251Field(std::string_view utf8, std::size_t maxBytes);

// The text of a fixed-width Windows-1251 field: up to its first NUL, as UTF-8.
std::string Cp1251FieldToUtf8(const char* field, std::size_t width);

// UTF-8 text cut to at most maxBytes bytes, never inside a character (a file name that must fit
// the file system's 255 bytes).
std::string CutUtf8(std::string_view utf8, std::size_t maxBytes);

} // namespace Base
