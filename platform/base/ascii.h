// Letter case of the ASCII letters only: the door's names and switches are
// ASCII, and a CP437 byte above 127 must never change.
#pragma once

namespace pollwick {

constexpr char AsciiUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - ('a' - 'A')) : ch; }
constexpr char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch; }

}  // namespace pollwick
