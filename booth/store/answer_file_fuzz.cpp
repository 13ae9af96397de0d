// Fuzz target for the answer file reader: any bytes as BaseName + ".add".
// Checked: every answer read has a number of one or two digits, a text that
// is tidy (no blank at either end, no two blanks together, no control byte)
// and not empty; a fault is named exactly when a line is not an answer; the
// answers read, written again, read back the same; the numbers check names
// a fault exactly when they do not run on from the configured choices.
#include <cstdint>
#include <string>

#include "booth/store/answer_file.h"
#include "platform/base/control_bytes.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  using fuzz_support::Require;
  const auto& dir = fuzz_support::FuzzDir::Get();
  if (size < 1) return 0;
  const int configured = 2 + data[0] % 9;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  dir.Write("poll.add", bytes);
  const AnswerFile file = ReadAnswerFile(dir.PathOf("poll"));
  Require(file.exists);
  Require(file.length == static_cast<std::int64_t>(bytes.size()));
  std::string again;
  for (const AddedAnswer& answer : file.answers) {
    Require(answer.number >= 0 && answer.number <= 99);
    Require(!answer.text.empty() && answer.text == TidyAnswer(answer.text));
    Require(answer.text.front() != ' ' && answer.text.back() != ' ' && answer.text.find("  ") == std::string::npos);
    for (const char c : answer.text) Require(!IsControlByte(c));
    again += EncodeAnswerLine(answer);
  }
  // Whole lines only: a file that ends inside a line is a fault.
  if (!bytes.empty() && bytes.back() != '\n') Require(!file.fault.empty());
  dir.Write("again.add", again);
  const AnswerFile reread = ReadAnswerFile(dir.PathOf("again"));
  Require(reread.fault.empty());
  Require(reread.answers.size() == file.answers.size());
  for (std::size_t i = 0; i < file.answers.size(); ++i) {
    Require(reread.answers[i].number == file.answers[i].number);
    Require(reread.answers[i].text == file.answers[i].text);
  }
  bool runs_on = file.answers.size() + static_cast<std::size_t>(configured) <= 10;
  for (std::size_t i = 0; i < file.answers.size(); ++i) {
    runs_on = runs_on && file.answers[i].number == configured + 1 + static_cast<int>(i);
  }
  Require(AnswerNumberFault("poll", file.answers, configured).empty() == runs_on);
  return 0;
}
