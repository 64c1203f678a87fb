// The preprocessing record Pre of feedclean, read and written by field name.
#ifndef DYAD_MEX_FEEDRECORDS_H
#define DYAD_MEX_FEEDRECORDS_H

#include <cstddef>
#include <vector>

#include "../model/feed/clean.h"
#include "boundary.h"

namespace dyad {

// The fields of Pre that a method reads, checked.
struct PreRecord {
  feed::CleanSetup setup;
  std::vector<std::size_t> rows;         // per channel: row of DATA, 0-based
  std::vector<feed::ChannelState> chan;  // per channel: m, s, seen, window
  bool hasseen = false;                  // Pre holds a count of values seen
  std::size_t stored = 0;                // values taken from data_memory per channel
};

// Reads Pre for `method` (101..109) over a DATA of M rows. The fields and
// the messages come in the order the command documents: c, m,
// startup_period; s and level for the detecting methods;
// forgetting_constant, range_forgetting_constant; data_memory and
// window_size for the windowed methods. Then the kinds of the fields,
// the channels in c (1..M) and the optional count of values seen.
void readpre(const mxArray* Pre, int method, std::size_t M, PreRecord& rec);

// The updated copy of Pre: m, s (detecting methods), data_memory (windowed
// methods) and seen (added as the last field when Pre has none) replaced
// by the state in rec after n instants; every other field as in Pre.
ArrayPtr writepre(const mxArray* Pre, int method, const PreRecord& rec, std::size_t n);

}  // namespace dyad

#endif
