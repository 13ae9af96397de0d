/*
 * Writes small answer files byte by byte and checks the answers and faults the reader makes of
 * them, then how answer text is tidied and compared.
 */
#include "booth/store/answer_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;
using test_support::WriteFile;

class AnswerFileTest : public SimDoorTest {};

// Lines in any order read in number order; their numbers must run on from
// the configured choices without a gap or a repeat.
TEST_F(AnswerFileTest, NumbersRunOnFromTheConfiguredChoices) {
  WriteFile("POLL.ADD", "4\t01-03-2027\tJane\tTwo  words \r\n3\t01-03-2027\tJohn\tCaf\x82\r\n");
  const AnswerFile file = ReadAnswerFile("poll");
  ASSERT_EQ(file.fault, "");
  ASSERT_EQ(file.answers.size(), 2u);
  EXPECT_EQ(file.answers[0].text, "Caf\x82");
  EXPECT_EQ(file.answers[1].text, "Two words");
  EXPECT_EQ(AnswerNumberFault("poll", file.answers, 2), "");
  EXPECT_NE(AnswerNumberFault("poll", file.answers, 3).find("line 17 (choice 3) and poll.add choice 3"),
            std::string::npos);
  EXPECT_NE(AnswerNumberFault("poll", file.answers, 1).find("does not follow on from choice 1"), std::string::npos);
  // 9, 10 and 11 do run on from 8, so only the limit is broken: 8 + 3 = 11 choices.
  EXPECT_NE(AnswerNumberFault("poll", {{9, "", "", "a"}, {10, "", "", "b"}, {11, "", "", "c"}}, 8).find("at most 10"),
            std::string::npos);
}

TEST_F(AnswerFileTest, ALineThatIsNotAnAnswerIsAFault) {
  // In turn: a field short, a number that is not one, a text of blanks only, no line end.
  const std::vector<std::string> broken = {"3\tdate\tname\r\n", "x\td\tn\ttext\r\n", "3\td\tn\t   \r\n",
                                           "3\td\tn\ttext"};
  for (const std::string& bytes : broken) {
    WriteFile("POLL.ADD", bytes);
    EXPECT_NE(ReadAnswerFile("poll").fault, "") << bytes;
  }
}

TEST(AnswerText, TidiedAndComparedAsTheDoorFoldsCase) {
  // The tab counts as a control byte, not as a blank, so it becomes a question mark.
  EXPECT_EQ(TidyAnswer("  caf\x90   au\tlait "), "caf\x90 au?lait");
  EXPECT_TRUE(SameChoiceText("Caf\x82", "  cAF\x90 "));
  EXPECT_FALSE(SameChoiceText("Cafe", "Caf\x82"));
}

}  // namespace
}  // namespace pollwick
