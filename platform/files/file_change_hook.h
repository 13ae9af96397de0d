// A seam for crash tests: every call that changes a file on disk (create,
// write, shorten, flush, rename, delete) passes through BeforeFileChange
// first. The door installs no hook; a test build can install one that ends
// the process at a chosen call, to show that no instant of a vote leaves the
// poll's files inconsistent.
#pragma once

namespace pollwick {

using FileChangeHook = void (*)();

void SetFileChangeHook(FileChangeHook hook);
void BeforeFileChange();

}  // namespace pollwick
