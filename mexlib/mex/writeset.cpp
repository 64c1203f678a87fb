#include "writeset.h"

#include <vector>

namespace dyad {

namespace {

// Calls leaf(structure, field) for every array of the chosen parts. Only
// the levels the parts live in are reached: the used factors' records, the
// top level and states; unused factors and the other fields of states are
// not read.
template <class Leaf>
void visitwrites(const mxArray* Mix, unsigned parts, Leaf leaf) {
  if (!Mix || !mxIsStruct(Mix) || numel(Mix) != 1) return;
  mxArray* top = const_cast<mxArray*>(Mix);
  if (parts & writes::COUNTS)
    for (const Field& f : writable::MIXTURE) leaf(top, f);
  if (!(parts & (writes::FACTORS | writes::RECORD))) return;
  mxArray* states = field(Mix, MIX_STATES);
  if (!states || !mxIsStruct(states) || numel(states) != 1) return;
  if (parts & writes::RECORD)
    for (const Field& f : writable::STATES) leaf(states, f);
  if (!(parts & writes::FACTORS)) return;
  mxArray* facs = field(Mix, MIX_FACS);
  const mxArray* used = field(states, ST_FACS);
  if (!facs || !mxIsCell(facs) || !isrealdouble(used)) return;
  const std::size_t nfac = numel(facs), v = numel(used);
  const double* u = mxGetPr(used);
  // A factor named twice is visited once: a second replacement would
  // leave the first one's data to a writer that has already bound it.
  std::vector<bool> seen(nfac, false);
  for (std::size_t k = 0; k < v; ++k) {
    if (!(u[k] >= 1.0 && u[k] <= static_cast<double>(nfac))) continue;
    std::size_t i = static_cast<std::size_t>(u[k]) - 1;
    if (seen[i]) continue;
    seen[i] = true;
    mxArray* fac = mxGetCell(facs, static_cast<mwIndex>(i));
    if (!fac || !mxIsStruct(fac) || numel(fac) != 1) continue;
    for (const Field& f : writable::FACTOR) leaf(fac, f);
  }
}

}  // namespace

void ownwrites(mxArray* Mix, unsigned parts) {
  visitwrites(Mix, parts, [](mxArray* s, const Field& f) { ownleaf(s, f); });
}

void keepwrites(const mxArray* Mix, unsigned parts, Rollback& rb) {
  visitwrites(Mix, parts, [&rb](mxArray* s, const Field& f) { rb.keep(field(s, f)); });
}

}  // namespace dyad
