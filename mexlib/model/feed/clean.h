// Recursive location-and-scale estimators that clean one channel of a data
// matrix: outliers (values farther than a multiple of the scale from the
// location) or every value are replaced by the location estimated before
// the value was taken in.
#ifndef DYAD_MODEL_FEED_CLEAN_H
#define DYAD_MODEL_FEED_CLEAN_H

#include <cstdint>
#include <vector>

namespace dyad {
namespace feed {

// Method codes 101..109.
bool validmethod(int method);
// Methods with a moving window (101, 102, 104, 105, 106, 108, 109).
bool windowed(int method);
// Methods that detect outliers and keep a scale (101-104, 109).
bool detecting(int method);
// Methods with forgetting (103, 104, 107, 108, 109).
bool forgetting(int method);

struct CleanSetup {
  int method = 101;
  double startup = 0.0;  // detection once the count exceeds this (truncated)
  double level = 0.0;    // outlier distance in scales
  double lambda = 1.0;   // forgetting of the location (and scale, 103, 104)
  double mu = 1.0;       // forgetting of the scale (109)
  int w = 1;             // window length, 1..MAXWINDOW (windowed methods)
};

// One channel's state: location, scale, the number of values taken in
// since the state was made, and the window, oldest value first.
struct ChannelState {
  double m = 0.0;
  double s = 0.0;
  std::int64_t seen = 0;
  std::vector<double> memory;
};

// Cleans row r (0-based) of the M-row column-major matrix src at the n
// samples times[0..n-1] (1-based column numbers, in order; truncated
// toward zero), writing replacements into dst (which may be src; dst
// shares src's layout). A windowed method starts its window from
// st.memory (at most w values) and leaves the window there. A value that
// is not finite is replaced by the location and never taken in.
// The caller has checked r, that every time lies in 1..columns, and w.
void cleanchannel(const CleanSetup& setup, ChannelState& st, std::size_t r, std::size_t M,
                  const double* src, double* dst, const double* times, std::size_t n);

}  // namespace feed
}  // namespace dyad

#endif
