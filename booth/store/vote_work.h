// What a vote does under the poll's lock beside storing it (its reports): it
// goes through the voter file's records in the one pass the voter check makes
// under the lock, before anything is written, and is finished once the vote
// stands, so a vote reads the voter file once however long it is.
#pragma once

#include <string_view>
#include <vector>

#include "booth/store/answer_file.h"

namespace pollwick {

struct VoteOutcome;

class LockedVoteWork {
 public:
  // A write-in is first told the poll's added answers as the vote leaves
  // them (its own new one included), read under the lock.
  virtual void WriteInAnswers(const std::vector<AddedAnswer>& answers) { static_cast<void>(answers); }
  // The lock is held and the pass comes next.
  virtual void Begin() {}
  // The next records of the pass, in file order, a block of whole 52-byte
  // records at a time (a short last one filled out with 0 bytes), as they
  // will read once the vote is stored: a changed vote's record comes in its
  // new form. The vote's new record is not among them; the outcome's voters
  // hold it after them.
  virtual void Records(std::string_view block) { static_cast<void>(block); }
  // The vote stands. A DoorFailure from here leaves it standing and is told
  // in the outcome's fault_after_commit.
  virtual void Stored(const VoteOutcome& outcome) = 0;

  // Begin and Records come before the vote is written: a fault there must
  // not stop the vote, so they keep it for Stored and do not throw.

 protected:
  ~LockedVoteWork() = default;
};

}  // namespace pollwick
