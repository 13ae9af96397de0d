// Fuzz target for the booth's command line. Input: the command tail (the
// words of argv after the program's name, joined by blanks; no NUL, as argv
// holds none), read in a private directory that holds two configuration files
// (one in another letter case) and a directory with a configuration file's
// name. Checked: the words are the tail's blank-separated pieces, none empty;
// the first word is the first poll; every later word is exactly one of a
// switch word, a /D: word, a further poll, a drop file or an ignored word, in
// order; a further poll is a word that names one of the two files, unless a
// /D: word names that file too (then it is a drop file); the switches found are
// those of the switch words after the first word and no others; more blanks
// between and before the words change nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "booth/config/booth_command.h"
#include "door/startup/door_config.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/fuzz_require.h"

namespace pollwick {
namespace {

using fuzz_support::Require;

// A word of two-letter switches, each '/' and one of L, U, S, R, C in either case.
bool SwitchWord(const std::string& word) {
  if (word.empty() || word.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < word.size(); at += 2) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[at + 1])));
    if (word[at] != '/' || std::string_view("LUSRC").find(letter) == std::string_view::npos) return false;
  }
  return true;
}

bool SwitchWordHas(const std::string& word, char letter) {
  if (!SwitchWord(word)) return false;
  for (std::size_t at = 1; at < word.size(); at += 2) {
    if (std::toupper(static_cast<unsigned char>(word[at])) == letter) return true;
  }
  return false;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> Pieces(const std::string& tail) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : tail + ' ') {
    if (c != ' ') {
      piece += c;
    } else if (!piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  return pieces;
}

void MakeDirectory() {
  static const bool made = [] {
    const fuzz_support::FuzzDir& dir = fuzz_support::FuzzDir::Get();
    dir.Write("a.cfg", "x");
    dir.Write("Poll.CFG", "x");
    std::filesystem::create_directory(dir.PathOf("dir.cfg"));
    return true;
  }();
  (void)made;
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  MakeDirectory();
  FuzzedDataProvider input(data, size);
  const int extra_blanks = input.ConsumeIntegralInRange(1, 3);
  std::string tail = input.ConsumeRemainingBytesAsString();
  std::erase(tail, '\0');

  const std::vector<std::string> words = CommandWords(tail);
  Require(words == Pieces(tail));
  const BoothCommand command = ParseBoothCommand(tail);
  Require(command.config_files.empty() == words.empty());
  if (words.empty()) return 0;
  Require(command.config_files[0] == words[0]);

  const auto is_drop_word = [](const std::string& word) {
    return word.size() >= 3 && word[0] == '/' && (word[1] == 'D' || word[1] == 'd') && word[2] == ':';
  };
  const auto plain = [](const std::string& word) { return word.find_first_of("/\\") == std::string::npos; };
  // The files the /D: words name: plain names by their letters; a path may
  // name either file, so with one the parse's choice between a poll and a
  // drop file is taken as it is.
  std::vector<std::string> named_drop_files;
  bool drop_file_path = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!is_drop_word(words[i])) continue;
    const std::string path = words[i].substr(3);
    if (plain(path)) {
      named_drop_files.push_back(Lower(path));
    } else {
      drop_file_path = true;
    }
  }
  std::size_t poll = 1;
  std::size_t ignored = 0;
  std::size_t drop_file = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (SwitchWord(word) || is_drop_word(word)) continue;
    const bool next_poll = poll < command.config_files.size() && command.config_files[poll] == word;
    const bool next_drop_file =
        drop_file < command.drop_file_words.size() && command.drop_file_words[drop_file] == word;
    // A name without a directory part names a file exactly when it names one
    // of the two, in any letter case; a path is taken as the parse took it.
    const bool names_a_file =
        plain(word) ? Lower(word) == "a.cfg" || Lower(word) == "poll.cfg" : next_poll || next_drop_file;
    if (!names_a_file) {
      Require(ignored < command.ignored_words.size() && command.ignored_words[ignored] == word);
      ++ignored;
      continue;
    }
    const bool named_by_drop_word =
        std::find(named_drop_files.begin(), named_drop_files.end(), Lower(word)) != named_drop_files.end();
    const bool is_drop_file = plain(word) && !drop_file_path ? named_by_drop_word : next_drop_file;
    if (is_drop_file) {
      Require(next_drop_file);
      ++drop_file;
    } else {
      Require(next_poll);
      ++poll;
    }
  }
  Require(poll == command.config_files.size() && ignored == command.ignored_words.size() &&
          drop_file == command.drop_file_words.size());

  const auto has = [&](char letter) {
    return std::any_of(words.begin() + 1, words.end(), [&](const std::string& w) { return SwitchWordHas(w, letter); });
  };
  Require(HasLocalSwitch(tail) == has('L'));
  Require(HasUtf8Switch(tail) == has('U'));
  Require(HasShowResultsSwitch(tail) == has('S'));
  Require(HasRebuildSwitch(tail) == has('R'));
  Require(HasChangeVoteSwitch(tail) == has('C'));

  std::string spread(static_cast<std::size_t>(extra_blanks), ' ');
  for (const std::string& word : words) spread += word + std::string(static_cast<std::size_t>(extra_blanks), ' ');
  const BoothCommand again = ParseBoothCommand(spread);
  Require(again.config_files == command.config_files && again.ignored_words == command.ignored_words &&
          again.drop_file_words == command.drop_file_words);
  return 0;
}
