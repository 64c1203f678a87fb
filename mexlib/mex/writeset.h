// The arrays of an estimator mixture that the estimation step, the run
// totals, forgetting and flattening write: the only arrays a copying
// command replaces in its shared copy of the caller's record, and the only
// ones an in-place command keeps for its rollback (mex/shared.h).
//
// The fields are those records.h declares in namespace writable, found
// exactly as their writers find them (stepview, runview, fadeview,
// mixwiden): the used factors are the entries of states.facs that name an
// element of Facs (truncated toward zero), and each one's LD and dfm are
// written; dfcs as a whole; the per-record fields comlls, mixll, comwgs,
// facwgs and faceps of states as a whole. Nothing is checked or
// refused here: a part that is missing or of the wrong kind is passed over,
// and the writers then refuse the record with their messages before they
// write anything.
#ifndef DYAD_MEX_WRITESET_H
#define DYAD_MEX_WRITESET_H

#include "shared.h"

namespace dyad {

namespace writes {
inline constexpr unsigned FACTORS = 1;  // LD and dfm of every used factor
inline constexpr unsigned COUNTS = 2;   // dfcs
inline constexpr unsigned RECORD = 4;   // comlls, mixll, comwgs, facwgs, faceps
inline constexpr unsigned ALL = FACTORS | COUNTS | RECORD;
}  // namespace writes

// In Mix, a shared copy the command owns (sharedcopy): the chosen parts
// replaced by fresh arrays of the same numbers (ownleaf). The rest stays
// shared with the caller and is only read. Copying commands replace ALL
// whatever they write themselves: a result then never shares with its
// input an array that an in-place form (blendlearn, blendtally) would
// write, so an in-place call on a result cannot reach the record it was
// made from.
void ownwrites(mxArray* Mix, unsigned parts);

// In Mix, the caller's own record of an in-place call: the chosen parts
// kept in `rb`, so that a failure writes them back.
void keepwrites(const mxArray* Mix, unsigned parts, Rollback& rb);

}  // namespace dyad

#endif
