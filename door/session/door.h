// The kit's state for one run: the platform it talks to, the caller and the
// settings, the local interpreter's parser and saved cursor, the status line's
// cache, the open configuration file, the caller's line and the keys read
// from it and the local keyboard that no wait has taken yet. It gathers the
// records of the layers below; the terminal layer and the booth work on it.
#pragma once

#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/ansi/local_ansi.h"
#include "door/session/caller_line.h"
#include "door/session/key_queue.h"
#include "door/startup/caller_info.h"
#include "door/startup/config_file.h"
#include "platform/platform.h"

namespace pollwick {

// The status line's fixed fields, cut to their widths at its first draw.
struct StatusCache {
  std::string name;        // 27
  std::string title;       // 33
  std::string time_in;     // 5, HH:MM
  std::string location;    // 27
  std::string connection;  // 13
};

struct Door {
  explicit Door(Platform& p) : platform(p), local(p.Screen()) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;
  ~Door() { CloseAll(); }

  // However the run ends, the caller's terminal is left in its normal colours.
  void CloseAll() {
    line.Close(AnsiReset(caller.AnsiEnabled));
    config.Close();
  }

  Console& console() { return platform.Screen(); }

  Platform& platform;
  DoorSettings settings;
  CallerInfo caller;
  LocalAnsi local;
  StatusCache status;
  ConfigFile config;
  CallerLine line;
  KeyQueue keys;
};

}  // namespace pollwick
