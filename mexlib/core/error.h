// Errors and warnings of the library, free of any host.
//
// Library code reports an error by throwing dyad::Error with the exact
// message; only the entry wrapper of the host layer, once the stack has
// unwound and every owner has released what it held, hands the message to
// the host's error call. Warnings go to a sink that the host layer installs;
// without one (a plain C++ caller) they are written to standard error.
#ifndef DYAD_CORE_ERROR_H
#define DYAD_CORE_ERROR_H

#include <exception>
#include <string>

namespace dyad {

class Error : public std::exception {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Ends the command with `message` (exact text).
[[noreturn]] void fail(const std::string& message);
// Ends the command with a printf-formatted message.
// (MinGW-w64 builds C++ with its standard-conforming printf family, so the
// formats are checked as GNU's, %zu included.)
#if defined(__MINGW32__)
#define DYAD_PRINTF_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define DYAD_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#endif
[[noreturn]] void failf(const char* fmt, ...) DYAD_PRINTF_FORMAT;

// A number as a message shows it: as %g does, with NaN, Inf and -Inf
// spelt as the user types them.
std::string numtext(double v);

// A warning: `id` is its identifier (may be null), `text` its message.
using WarningSink = void (*)(const char* id, const char* text);
// Installs the sink that receives every warning; null restores the default.
void setwarningsink(WarningSink sink);
// Warns through the installed sink and goes on. An identifier that begins
// with ':' names what is warned of; the host layer completes it to
// "dyad:<command>:<what>" (so warning('off', id) works at the prompt).
void warn(const char* text);
void warnid(const char* id, const char* text);

}  // namespace dyad

#endif
