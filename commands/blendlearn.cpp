// blendlearn: [Mix, W] = blendlearn(Mix, frg[, ndat[, Alt]][, 'Missing', m]):
// recursive estimation of a mixture, with the component weights of every
// record; with no output a type-21 mixture is estimated in place.
#include <cmath>
#include <vector>

#include "mex/args.h"
#include "mex/formsconvert.h"
#include "mex/boundary.h"
#include "mex/shared.h"
#include "mex/estimaterecords.h"

namespace {

const char* const SHAREDPARTS =
    "the mixture cannot be changed in place: two of the arrays it would write share storage "
    "(one was assigned from the other, e.g. Mix.Facs{3} = Mix.Facs{1}); use Mix = blendlearn(Mix, ...)";

const char* const USAGE = "blendlearn(Mix,frg[,ndat])";

// The type of the mixture to estimate: anything but a mixture record is
// refused with the usage, a predictor with its message.
int estimationtype(const mxArray* Mix) {
  using namespace dyad;
  const mxArray* typefield = field(Mix, MIX_TYPE);
  if (!typefield) fail(USAGE);
  const int type = toint(std::trunc(scalar(typefield, USAGE)), USAGE);
  if (type > rtype::PREDICTOR) fail("predictor cannot be estimated");
  return type;
}

}  // namespace

DYAD_COMMAND(blendlearn) {
  using namespace dyad;
  // Check the arguments.
  if (nrhs < 2 || !mxIsStruct(prhs[0])) fail(USAGE);
  MissingOption missing;
  const int npos = missingoption(nrhs, prhs, &missing);
  if (npos < 2) fail(USAGE);
  // The shared copy is taken before anything of the input is read (see
  // mex/shared.h): the result is built from it, and the in-place form
  // returns it (as ans), where it shows the caller's changed record.
  ArrayPtr own = sharedcopy(prhs[0]);
  const int type = estimationtype(own.get());
  if (type != rtype::MIXTURE && nlhs == 0) fail("by in place, mix must by of type 21");
  const mxArray* ndat = npos > 2 ? prhs[2] : nullptr;
  const mxArray* alt = npos == 4 ? prhs[3] : nullptr;
  std::vector<double> weights;
  std::vector<double>* keep = nlhs >= 2 ? &weights : nullptr;
  if (nlhs == 0) {
    // In place: the caller's record itself, whose data is the caller's
    // storage; no copy of it is made. What the run writes is kept first
    // and written back if it fails, so the record changes whole or not at
    // all.
    mxArray* mix = const_cast<mxArray*>(prhs[0]);
    const MixtureRecord rec(mix);
    Rollback rb;
    rec.keep(writes::ALL, rb);
    if (rb.overlapping()) fail(SHAREDPARTS);
    // An alternative that shares storage with the record (Alt = M0 after
    // M = M0) would change during the run: it is copied first, so that
    // forgetting pulls toward its values at the call, as the copying form
    // does.
    ArrayPtr altcopy;
    if (alt && rb.touches(alt)) {
      altcopy = deepcopy(alt);
      alt = altcopy.get();
    }
    mixestimate(rec, forgetting(prhs[1]), ndat, alt, nullptr, &missing);
    rb.commit();
    warninplace();
    warnmissing(missing.skipped, "update");
    // A host whose duplicates copy (not GNU Octave) returns a copy made
    // now, so that ans holds the estimated record there too.
    if (!duplicatesshare(prhs[0], own.get())) own = deepcopy(prhs[0]);
    plhs[0] = own.release();
    return;
  }
  if (type != rtype::MIXTURE) own = mix2mix(prhs[0], rtype::MIXTURE);
  MixtureRecord rec(own.get());
  if (type == rtype::MIXTURE) rec.own(writes::ALL);
  mixestimate(rec, forgetting(prhs[1]), ndat, alt, keep, &missing);
  warnmissing(missing.skipped, "update");
  // [Mix, W]: W holds the component weights of every record of the run.
  ArrayPtr W = nlhs >= 2 ? weightsmatrix(weights, rows(field(own.get(), MIX_COMS))) : ArrayPtr();
  plhs[0] = own.release();
  if (W) plhs[1] = W.release();
}
