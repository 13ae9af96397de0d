// The sysop's keys as the door reads them: the host keyboard first, then what
// a watcher of a node without a local screen sends (its F5).
#pragma once

#include <string>

#include "platform/keys/keyboard.h"
#include "platform/watch/watch_server.h"

namespace pollwick {

class SysopKeys : public Keyboard {
 public:
  explicit SysopKeys(Keyboard& host) : host_(host) {}
  void Watch(WatchServer* watch) { watch_ = watch; }
  bool KeyWaiting() override { return host_.KeyWaiting() || (watch_ != nullptr && watch_->KeyWaiting()); }
  std::string ReadKey() override {
    if (host_.KeyWaiting()) return host_.ReadKey();
    return watch_ != nullptr ? watch_->ReadKey() : std::string();
  }

 private:
  Keyboard& host_;
  WatchServer* watch_ = nullptr;
};

}  // namespace pollwick
