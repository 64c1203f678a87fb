#include "error.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace dyad {

namespace {

void tostderr(const char* id, const char* text) {
  if (id && *id)
    std::fprintf(stderr, "warning (%s): %s\n", id, text);
  else
    std::fprintf(stderr, "warning: %s\n", text);
}

WarningSink sink = tostderr;

}  // namespace

void fail(const std::string& message) { throw Error(message); }

std::string numtext(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

void failf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // A longer message is cut to 1023 characters plus the terminating zero.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  throw Error(buf);
}

// Null maps to tostderr, so warn and warnid can call sink unchecked.
void setwarningsink(WarningSink s) { sink = s ? s : tostderr; }

void warn(const char* text) { sink(nullptr, text); }

void warnid(const char* id, const char* text) { sink(id, text); }

}  // namespace dyad
