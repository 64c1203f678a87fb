#include "interrupt.h"

#include "error.h"

namespace dyad {

namespace {
InterruptProbe current = nullptr;
}  // namespace

InterruptProbe setinterruptprobe(InterruptProbe probe) {
  InterruptProbe previous = current;
  current = probe;
  return previous;
}

bool interruptpending() { return current && current(); }

void interrupted() { fail("interrupted"); }

}  // namespace dyad
