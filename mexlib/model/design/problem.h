// The parts of a strategy problem (strategy.h) that come from the plain
// arrays of its records: the user's weights, the horizon, the positions
// of the ideals, the outputs that take a divergence term, the bound on
// the kernels' store, and the factors a layout reaches.
#ifndef DYAD_MODEL_DESIGN_PROBLEM_H
#define DYAD_MODEL_DESIGN_PROBLEM_H

#include <cstddef>
#include <vector>

namespace dyad {

// The message of a missing or unusable ufc.
extern const char* const UFCMESSAGE;

// The sum of the nu user's weights ufc: every one finite, at least one
// non-zero, the sum non-zero and finite; UFCMESSAGE otherwise.
double weightsum(const double* ufc, std::size_t nu);

// A count of the horizon (periods, or steps per period) from x: truncated
// toward zero and held within +-1e15; NaN fails with `message`.
long long horizoncount(double x, const char* message);

// The data-record position (1-based) of each of the nid entries of
// idealchns: in the basic variant the entry itself (a position, 1..s),
// else the position of that channel (truncated) among the s channels of
// the record.
std::vector<int> idealpositions(const double* idealchns, std::size_t nid,
                                const double* channels, std::size_t s, bool basic);

// Per position 1..s, whether the output there takes a divergence term:
// in the basic variant the positions idpos; else the positions whose
// channel (row 1 of strc, truncated) is among the nid idealchns
// (truncated).
std::vector<char> divergenceflags(const std::vector<int>& idpos, const double* strc,
                                  const double* idealchns, std::size_t nid, std::size_t s,
                                  bool basic);

// The design makes one d x d kernel per component before its first step
// and returns them all: at most MAXFAC kernels of the largest size,
// MAXPSI x MAXPSI (1.25e8 values, 1 GB), checked before any of them (or a
// copy of the caller's) is made. ncom <= 100000 and d <= 99001.
void checkkernelstore(std::size_t ncom, std::size_t d);

// Per factor index 1..nf, whether it stands in the last nsel (<= ny)
// columns of the mc x ny matrix coms (column-major); entries outside
// 1..nf are passed over.
std::vector<char> lastcolumnsfactors(const double* coms, std::size_t mc, std::size_t ny,
                                     std::size_t nsel, std::size_t nf);

}  // namespace dyad

#endif
