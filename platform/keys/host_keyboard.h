// Standard input as the sysop's keyboard, when it is a terminal. Raw mode is
// set at the first read and restored by Restore and the destructor.
#pragma once

#include <memory>
#include <string>

#include "platform/keys/key_decoder.h"
#include "platform/keys/keyboard.h"

struct termios;  // the saved settings stay in the keyboard's own source

namespace pollwick {

class HostKeyboard : public Keyboard {
 public:
  explicit HostKeyboard(int fd);
  ~HostKeyboard() override;
  HostKeyboard(const HostKeyboard&) = delete;
  HostKeyboard& operator=(const HostKeyboard&) = delete;
  bool KeyWaiting() override;
  std::string ReadKey() override;
  // Descriptor to wait on, or -1 when there is no local keyboard.
  int Descriptor() const { return active_ ? fd_ : -1; }
  // Milliseconds until a lone Escape counts as a key, or -1.
  int EscapeWaitMs() const;
  void Restore();
  // No local keyboard (the caller is on this terminal).
  void Disable();

 private:
  void EnterRawMode();
  void Drain();
  void TerminalGone();
  int fd_;
  bool active_ = false;
  bool raw_ = false;
  std::unique_ptr<termios> saved_;
  KeyDecoder decoder_;
};

}  // namespace pollwick
