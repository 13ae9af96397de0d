// The keys a poll has read and no wait has taken yet, oldest first. Key input
// owns it: the local keyboard's keys join as they are read, then the caller's
// as the line's splitter gives them, and every wait takes one key per step.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace pollwick {

class KeyQueue {
 public:
  void Add(std::string key);
  void Add(std::vector<std::string> keys);
  // The oldest key; "" when none waits.
  std::string Take();
  void Clear() { keys_.clear(); }
  bool Empty() const { return keys_.empty(); }

 private:
  std::deque<std::string> keys_;
};

}  // namespace pollwick
