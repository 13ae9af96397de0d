// The kit's state for one run: the platform it talks to, the caller and the
// settings, the local interpreter's parser and saved cursor, the status line's
// cache, the open configuration file and the serial channel.
#pragma once

#include <memory>

#include "door/ansi/local_ansi.h"
#include "door/startup/caller_info.h"
#include "door/startup/config_file.h"
#include "door/terminal/status_line.h"
#include "platform/comm_channel.h"
#include "platform/platform.h"

namespace pollwick {

struct Door {
  explicit Door(Platform& p) : platform(p), local(p.Screen()) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;
  // Closing leaves DTR on: the modem keeps the call for the BBS.
  ~Door() { CloseAll(); }

  void CloseAll() {
    if (comm) comm->Close();
    config.Close();
  }

  Console& console() { return platform.Screen(); }

  Platform& platform;
  DoorSettings settings;
  CallerInfo caller;
  LocalAnsi local;
  StatusCache status;
  ConfigFile config;
  std::unique_ptr<CommChannel> comm;
};

}  // namespace pollwick
