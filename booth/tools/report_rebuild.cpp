// The /R run: the configuration file read as the door reads it, the store
// read under the lock, the reports written as after a vote.
#include "booth/tools/report_rebuild.h"

#include <functional>
#include <string_view>
#include <vector>

#include "booth/caller/vote_path_checks.h"
#include "booth/config/added_choices.h"
#include "booth/config/config_checks.h"
#include "booth/config/poll_config.h"
#include "booth/config/poll_directory.h"
#include "booth/reports/report_pass.h"
#include "booth/store/poll_damage.h"
#include "booth/store/poll_lock.h"
#include "booth/store/vote_store.h"
#include "booth/web/web_index.h"
#include "booth/web/web_publish.h"
#include "door/startup/config_file.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/os/sysop_channel.h"
#include "platform/os/sysop_findings.h"

namespace pollwick {

namespace {
constexpr int kKitLines = 4;  // lines 1-4 belong to the door kit
}  // namespace

bool RebuildReports(const std::string& config_name, Clock& clock, const std::string& web_directory) {
  ConfigFile config_file;
  if (config_name.empty() || !config_file.Open(ResolvePath(config_name))) {
    throw DoorFailure("cannot open the config file " + config_name);
  }
  for (int line = 0; line < kKitLines; ++line) config_file.RequireLine();
  auto next_line = [&config_file] { return config_file.NextLine(); };
  PollConfig config = ReadPollConfig(next_line, config_file.Form());
  SysopFindings findings;
  CheckConfigTextForm(config_name, config_file.FileForm(), findings);
  if (!config.Options.fault.empty()) throw DoorFailure("config file " + config_name + ", " + config.Options.fault);
  if (!IsValidBaseName(config.BaseName)) throw DoorFailure(kInvalidBaseNameMessage);
  if (const std::string fault = PlacePoll(config_name, config, findings); !fault.empty()) throw DoorFailure(fault);
  if (const auto fault = CheckReportLines(config, {{config_name, config.FilesBase()}})) {
    throw DoorFailure(SetupFaultLine(config_name, fault->sysop_note));
  }
  const std::vector<std::string> items = ReadChoiceItems(next_line, config_file.Form());
  if (items.size() < kMinimumChoices) throw DoorFailure(kTooFewChoicesMessage);
  config_file.Close();

  CheckPollPathsAreSafe(config, web_directory, findings);
  CheckWebFilesCanBeWritten(web_directory, config.BaseName);
  const std::string date = clock.Date();
  if (const auto fault = CheckAddedAnswers(config.FilesBase(), items)) throw DoorFailure(fault->sysop_note);
  LockWaitUntilSignal lock_wait([](const std::string& text) { TellSysop(text); });
  const bool read =
      ReadPollUnderLock(lock_wait, config.FilesBase(), static_cast<int>(items.size()), [&](const VoteOutcome& poll) {
        const auto tell_damage = [&config](const std::function<void(std::string_view)>& also_visit) {
          for (const std::string& damage : FindPollDamage(config.FilesBase(), also_visit)) TellSysop(damage);
        };
        // Every choice, the answers other nodes added included.
        std::vector<std::string> all;
        try {
          all = PollItems(config.FilesBase(), items);
        } catch (const DoorFailure&) {
          tell_damage({});
          throw;
        }
        // The reports are rebuilt from the files as they are, the voting logs
        // in the pass that looks the files over; the sysop hears where they
        // look damaged before any report is replaced.
        ReportsFromThePass reports(config, all, date);
        tell_damage([&reports](std::string_view records) { reports.Add(records); });
        const std::vector<std::int16_t> counts = ReadTallyHeld(config.FilesBase(), static_cast<int>(all.size()));
        reports.Finish(counts, poll.voters);
        PublishWebResults(web_directory, config, all, counts, clock.Timestamp());
      });
  // Once the poll's lock is released, as after a vote.
  if (read && !web_directory.empty())
    WriteWebIndex(web_directory, {}, [](const std::string& note) { TellSysop(note); });
  return read;
}

}  // namespace pollwick
