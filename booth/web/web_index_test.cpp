#include "booth/web/web_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "booth/caller/vote_path_checks.h"
#include "booth/web/web_publish.h"
#include "platform/base/fatal_error.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

using test_support::ScratchDir;

PollConfig Config(std::string base_name, std::string title) {
  PollConfig config;
  config.BaseName = std::move(base_name);
  config.TitleLine = std::move(title);
  return config;
}

TEST(WebIndexTest, ListsEachPollWhoseJsonIsInTheDirectorySortedWithAnEncodedLink) {
  ScratchDir dir;
  PublishWebResults(dir.path().string(), Config("best bbs", "Best <BBS>"), {" A ", " B "}, {2, 1},
                    "2026-12-24T20:03:44+00:00");
  PublishWebResults(dir.path().string() + "/", Config("one", "Only one"), {" A ", " B "}, {1, 0},
                    "2026-12-24T20:03:44+00:00");
  EXPECT_TRUE(dir.Exists("best bbs.html"));
  EXPECT_TRUE(dir.Exists("one.json"));
  dir.Write("damaged.json", "{\"title\": \"Broken");

  // Neither a temporary nor another kind of file is a poll; a poll without
  // its JSON yet is not listed.
  dir.Write(".one.json.pollwick-a1b2c3", "{}");
  dir.Write("notes.txt", "x");
  dir.Write("fresh.html", "");

  WriteWebIndex(dir.path().string());
  const std::optional<std::string> index = dir.Read("index.html");
  ASSERT_TRUE(index.has_value());
  const std::string expected_list =
      "<ul>\n"
      "<li><a href=\"best%20bbs.html\">Best &lt;BBS&gt;</a>: 3 votes</li>\n"
      "<li>damaged: no results yet</li>\n"
      "<li><a href=\"one.html\">Only one</a>: 1 vote</li>\n"
      "</ul>\n";
  EXPECT_NE(index->find(expected_list), std::string::npos) << *index;
  EXPECT_TRUE(dir.Exists(kWebIndexLockName));
}

TEST(WebIndexTest, WebDirectoryFaultsAreFoundBeforeAnythingIsWritten) {
  ScratchDir dir;
  CheckWebFilesCanBeWritten("", "poll");  // no web directory: nothing to check
  CheckWebFilesCanBeWritten(dir.path().string(), "poll");
  EXPECT_FALSE(dir.Exists("poll.html"));

  const std::string missing = dir.PathOf("no-such-dir");
  try {
    CheckWebFilesCanBeWritten(missing, "poll");
    ADD_FAILURE() << "a missing directory passed";
  } catch (const DoorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(missing), std::string::npos) << failure.what();
  }
  std::filesystem::create_directory(dir.PathOf("poll.json"));
  EXPECT_THROW(CheckWebFilesCanBeWritten(dir.path().string(), "poll"), DoorFailure);
}

}  // namespace
}  // namespace pollwick
