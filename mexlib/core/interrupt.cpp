/*
 * Holds one shared probe pointer; while it is null, interruptpending answers false without calling
 * anything.
 */
#include "interrupt.h"

#include "error.h"

namespace dyad {

namespace {
InterruptProbe current = nullptr;
}  // namespace

void setinterruptprobe(InterruptProbe probe) { current = probe; }

bool interruptpending() { return current && current(); }

void interrupted() { fail("interrupted"); }

}  // namespace dyad
