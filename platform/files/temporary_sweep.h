// One look per directory for the temporaries dead runs left, across the
// replaced files written together under one poll's lock.
#pragma once

namespace pollwick {

// While one lives, an AtomicFileWriter's clean-up of dead temporaries lists
// each directory once: the first writer there takes the listing and each
// writer removes from it the temporaries of its own file. Only for writers
// under one poll's lock taken before the sweep began, so that no temporary
// of their files can be left by another run after the listing. Sweeps nest:
// the outermost one holds the listings, and its end forgets them.
class TemporarySweep {
 public:
  TemporarySweep();
  ~TemporarySweep();
  TemporarySweep(const TemporarySweep&) = delete;
  TemporarySweep& operator=(const TemporarySweep&) = delete;
};

}  // namespace pollwick
