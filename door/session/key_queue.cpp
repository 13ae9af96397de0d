// The key queue between the polls that read keys and the waits that take them.
#include "door/session/key_queue.h"

#include <utility>

namespace pollwick {

void KeyQueue::Add(std::string key) { keys_.push_back(std::move(key)); }

void KeyQueue::Add(std::vector<std::string> keys) {
  for (std::string& key : keys) keys_.push_back(std::move(key));
}

std::string KeyQueue::Take() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace pollwick
