// The keys the door tells apart by name, as PollKeys hands them over: the
// caller's terminal sends ANSI cursor sequences, the local keyboard 0 and the
// PC scan code.
#pragma once

#include <string_view>

namespace pollwick {

inline constexpr std::string_view kEnterKey{"\r"};
inline constexpr std::string_view kCallerUpKey{"\x1b[A"};
inline constexpr std::string_view kCallerDownKey{"\x1b[B"};
// The same keys of a terminal whose cursor keys are in application mode.
inline constexpr std::string_view kCallerAppUpKey{"\x1bOA"};
inline constexpr std::string_view kCallerAppDownKey{"\x1bOB"};
// The same moves with the count of one written out, as the door's own cursor
// sequences have it.
inline constexpr std::string_view kCallerCountedUpKey{"\x1b[1A"};
inline constexpr std::string_view kCallerCountedDownKey{"\x1b[1B"};
inline constexpr std::string_view kLocalUpKey{"\0\x48", 2};
inline constexpr std::string_view kLocalDownKey{"\0\x50", 2};
inline constexpr std::string_view kLocalF5Key{"\0\x3f", 2};  // the sysop's kick

}  // namespace pollwick
