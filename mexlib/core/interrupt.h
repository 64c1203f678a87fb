// A pending interrupt (Ctrl-C at the prompt) ends a long loop cleanly.
//
// Loops that may run for more than a moment (runs over many records, passes
// of iterative estimation, searches) call pollinterrupt() every iteration.
// It counts down and only every `stride` calls asks the host, through the
// probe that the host layer installs, whether an interrupt is pending; if
// so it throws dyad::Error("interrupted"), so the command unwinds like any
// failure: owners release, the data file is closed, TIME and DATA are
// published as after an error, and a record changed in place is left as
// it was. Without a probe (a plain C++ caller) nothing is ever pending.
#ifndef DYAD_CORE_INTERRUPT_H
#define DYAD_CORE_INTERRUPT_H

#include <cstddef>

namespace dyad {

// The host's answer to "is an interrupt pending?". Setting one returns the
// probe it replaces, so that a caller that installs its own for a while
// (a test) can put the host's back.
using InterruptProbe = bool (*)();
InterruptProbe setinterruptprobe(InterruptProbe probe);

// Asks the probe now.
bool interruptpending();
// Ends the command with the message "interrupted".
[[noreturn]] void interrupted();

// Checks every `stride` calls; cheap enough for a loop over records.
class InterruptPoll {
 public:
  explicit InterruptPoll(int stride = 256) : stride_(stride > 0 ? stride : 1), left_(stride_) {}
  void operator()() {
    if (--left_ > 0) return;
    left_ = stride_;
    if (interruptpending()) interrupted();
  }
  // As `calls` calls at once (a loop that took that many steps in one).
  // (the calls past the one that asks count towards the next ask)
  void operator()(std::size_t calls) {
    if (calls < static_cast<std::size_t>(left_)) {
      left_ -= static_cast<int>(calls);
      return;
    }
    left_ = stride_ - static_cast<int>((calls - static_cast<std::size_t>(left_)) % static_cast<std::size_t>(stride_));
    if (interruptpending()) interrupted();
  }

 private:
  int stride_;
  int left_;
};

}  // namespace dyad

#endif
