// The poll's files, each named by the poll's BaseName and its own extension:
// every node of the BBS finds the same files from the same configuration.
#pragma once

#include <string>

namespace pollwick {

inline std::string VoterFileName(const std::string& base_name) { return base_name + ".log"; }
inline std::string TallyFileName(const std::string& base_name) { return base_name + ".tab"; }
inline std::string LockFileName(const std::string& base_name) { return base_name + ".lck"; }
// The answers callers added to a poll that takes them.
inline std::string AnswerFileName(const std::string& base_name) { return base_name + ".add"; }
inline std::string JournalFileName(const std::string& base_name) { return base_name + ".jnl"; }

}  // namespace pollwick
