#include "args.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace dyad {

double finitescalar(const mxArray* a, const char* message) {
  double v = onescalar(a, message);
  if (!std::isfinite(v)) fail(message);
  return v;
}

namespace {

const char* const NOTPAIRS = "options must be name-value pairs, e.g. 'Missing', 'skip'";
const char* const NOVALUE = "the option 'Missing' needs a value: 'error' or 'skip'";
const char* const BADVALUE = "the option 'Missing' must be 'error' or 'skip'";

bool sametext(const std::string& a, const char* b) {
  std::size_t k = 0;
  for (; k < a.size() && b[k]; ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
  return k == a.size() && !b[k];
}

}  // namespace

int missingoption(int nrhs, const mxArray* prhs[], MissingOption* opt) {
  // A text input before the first 'Missing' is a positional input, as it
  // was before the option existed (it gets that input's own refusal, or
  // is ignored where the command ignores extra inputs).
  int first = nrhs;
  for (int k = 1; k < nrhs; ++k)
    if (prhs[k] && mxIsChar(prhs[k]) && sametext(text(prhs[k], NOTPAIRS), "missing")) {
      first = k;
      break;
    }
  for (int k = first; k < nrhs; k += 2) {
    const std::string name = text(prhs[k], NOTPAIRS);
    if (!sametext(name, "missing")) {
      // The name as typed, cut to a length a message can show.
      const std::string shown = name.size() > 40 ? name.substr(0, 40) + "..." : name;
      failf("unknown option '%s': the only option is 'Missing'", shown.c_str());
    }
    if (k + 1 >= nrhs) fail(NOVALUE);
    const mxArray* v = prhs[k + 1];
    if (!v || !mxIsChar(v)) fail(BADVALUE);
    const std::string value = text(v, BADVALUE);
    if (sametext(value, "skip"))
      opt->skip = true;
    else if (sametext(value, "error"))
      opt->skip = false;
    else
      fail(BADVALUE);
  }
  return first;
}

void warnmissing(long long skipped, const char* what) {
  if (skipped <= 0) return;
  char msg[160];
  if (skipped == 1)
    std::snprintf(msg, sizeof msg, "1 factor %s skipped: its data vector holds NaN or Inf", what);
  else
    std::snprintf(msg, sizeof msg, "%lld factor %ss skipped: their data vectors hold NaN or Inf",
                  skipped, what);
  warnid("dyad:missing", msg);
}

}  // namespace dyad
