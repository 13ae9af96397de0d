// pollwick <config> [<config> ...] [/L] [/U] [/S] [/R] [/C], pollwick --watch
// SOCKET, pollwick --version, pollwick --check <config>... (the door's
// checks, read-only), or pollwick --new BASE "TITLE" "CHOICE" ... (a new poll).
// Started by the BBS once per caller; the exit code tells the BBS how the call
// ended: 0 booth end, 1 time limit, 2 idle limit, 3 carrier lost, 4 sysop's F5,
// 10 fatal error (reported on the sysop's channel), 128 + n for signal n.
#include <cstdio>
#include <exception>
#include <string>

#include "booth/config/booth_command.h"
#include "booth/program_entry.h"
#include "booth/tools/check_run.h"
#include "booth/tools/new_poll.h"
#include "booth/tools/report_rebuild.h"
#include "booth/web/web_publish.h"
#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/startup/door_config.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/linux_platform.h"
#include "platform/os/signals.h"
#include "platform/os/sysop_channel.h"
#include "platform/watch/watch_client.h"

int main(int argc, char** argv) {
  using namespace pollwick;
  InstallSignalHandlers();
  // One look at each name per burst of work; see FindPath.
  RememberFoundPaths();
  if (argc == 3 && std::string(argv[1]) == "--watch") return RunWatchClient(argv[2]);
  if (argc >= 2 && std::string(argv[1]) == "--check") return RunCheck({argv + 2, argv + argc});
  if (argc >= 2 && std::string(argv[1]) == "--new") return RunNewPoll({argv + 2, argv + argc});
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("pollwick %s\n", kPollwickVersion);
    return exit_code::kBoothEnd;
  }
  const std::string tail = CommandTail(argc, argv);
  if (HasRebuildSwitch(tail)) {
    // Before the platform exists: /R draws nothing and reads no key.
    try {
      LinuxClock clock;
      // Each poll of a booth has reports of its own.
      for (const std::string& config : ParseBoothCommand(tail).config_files) {
        if (!RebuildReports(config, clock, WebDirectoryFromEnvironment())) return 128 + PendingSignal();
      }
      return exit_code::kBoothEnd;
    } catch (const std::exception& error) {
      TellSysop(error.what());
      return kFailureExitCode;
    }
  }
  LinuxPlatform platform;
  int code = exit_code::kBoothEnd;
  std::string failure;
  std::string sysop_note;
  try {
    Door door(platform);
    RunPollwick(door, tail);
  } catch (const DoorExit& exit) {
    code = exit.code;
    sysop_note = exit.sysop_note;
  } catch (const DoorFailure& error) {
    failure = error.what();
  } catch (const std::exception& error) {
    failure = std::string("internal error: ") + error.what();
  }
  // The door's last screen stays visible; the shell continues below it.
  platform.Flush();
  platform.RestoreTerminal();
  if (!sysop_note.empty()) TellSysop(sysop_note);
  if (!failure.empty()) {
    TellSysop(failure);
    code = kFailureExitCode;
  }
  return code;
}
