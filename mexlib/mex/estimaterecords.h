// Estimator mixture records for estimation: the one reader of a type-21
// mixture, whose views bind the step, the run totals, forgetting and
// flattening of model/mixture to the record's arrays; its write set; and
// the record forms of one step, a run, forgetting and flattening (toward
// an alternative mixture of the same shape, or toward built-in flat
// values: dfcs entry 0.1, factor dfm 0.1).
#ifndef DYAD_MEX_ESTIMATERECORDS_H
#define DYAD_MEX_ESTIMATERECORDS_H

#include <iterator>
#include <vector>

#include "args.h"
#include "boundary.h"
#include "records.h"
#include "shared.h"
#include "../model/mixture/fade.h"
#include "../model/mixture/run.h"
#include "../model/mixture/step.h"

namespace dyad {

// The texts of a mixture record's faults by the operation that reads it:
// not a single structure or a top-level field of the wrong kind; dfcs
// shorter than coms has rows; states (states.facs, a per-record result)
// missing or not fitting Facs and coms.
struct MixMessages {
  const char *record, *counts, *states;
};
// The step's, the run totals', forgetting's and flattening's, and their
// alternative's.
extern const MixMessages STEPFAULTS, RUNFAULTS, MIXFAULTS, ALTFAULTS;

// What forgetting and flattening read of a mixture, checked: every used
// factor index (states.facs, truncated toward zero) names an element of
// Facs, dfcs holds at least ncom counts; dfm0 and dfcs0 are null (with no
// elements) when they are not read or not real arrays.
struct MixParts {
  mxArray* facs = nullptr;  // cell of nfac factors
  std::size_t nfac = 0, ncom = 0, nf = 0;  // ncom x nf: the size of coms
  double* dfcs = nullptr;
  std::size_t ndfcs = 0;
  const double* used = nullptr;  // states.facs, 1-based factor indices
  std::size_t v = 0;
  const double *dfm0 = nullptr, *dfcs0 = nullptr;
  std::size_t ndfm0 = 0, ndfcs0 = 0;
  mxArray* factor(std::size_t k) const { return mxGetCell(facs, static_cast<mwIndex>(used[k]) - 1); }
};

// A mixture record read once: its fields are found by name once (those
// only some views use when one first needs them), and nothing is refused
// then; each view checks what it uses, in the order its operation tells a
// record's faults, before it is handed out.
// The arrays a view writes are bound through the write set of records.h.
// Views point into the record's arrays and stay valid while those are not
// replaced (the step, the run and forgetting change only their values).
// A record of an array the command must not change (an alternative, the
// caller's record an in-place call keeps) is only read.
class MixtureRecord {
 public:
  explicit MixtureRecord(const mxArray* mix);

  // The step's view. Refuses with STEPFAULTS, "invalid mixture: coms names
  // a factor that is not used", "invalid mixture: states.mapping names a
  // component outside coms", a workspace smaller than a factor's LD, more
  // used factors than MAXFAC - 1, and every refusal of a factor record.
  StepView step() const;
  // The per-record results (sizes agree with coms and Facs), RUNFAULTS.
  RunView run() const;
  // What forgetting and flattening read, refused with m; without states
  // only the top level is checked (used stays empty), and dfm0 and dfcs0
  // are read only when initial.
  MixParts parts(const MixMessages& m, bool withstates = true, bool initial = false) const;
  // What forgetting toward alt (or null) writes and reads.
  FadeView fade(const MixtureRecord* alt) const;

  // The record's own array.
  mxArray* array() const { return mix_; }
  // In a shared copy the command owns (sharedcopy): the chosen parts of the
  // write set (writes below) replaced by fresh arrays of the same numbers
  // (ownleaf), the record then reading those; the rest stays shared with
  // the caller and is only read. Copying commands replace ALL whatever
  // they write themselves, so that an in-place call on a result cannot
  // reach the record it was made from.
  void own(unsigned parts);
  // In the caller's own record of an in-place call: the chosen parts kept
  // in rb, so that a failure writes them back.
  void keep(unsigned parts, Rollback& rb) const;

 private:
  mxArray *mix_ = nullptr, *facs_ = nullptr, *states_ = nullptr;
  const mxArray* coms_ = nullptr;
  const mxArray* used_ = nullptr;  // states.facs
  // The write set's arrays, in the order records.h lists them; the
  // per-record results are found when first needed.
  mxArray* counts_[std::size(writable::MIXTURE)] = {};
  mutable mxArray* results_[std::size(writable::STATES)] = {};
  mutable bool found_ = false;

  void findresults() const;

  template <class View>
  void results(std::size_t ncom, std::size_t nfac, const char* message, View& to) const;
  // Calls leaf(structure, field, slot) for every array of the chosen parts
  // the record holds (slot: where the record keeps it, or null), passing
  // over what is missing or of the wrong kind; a factor named twice is
  // visited once.
  template <class Leaf>
  void visitwrites(unsigned parts, Leaf leaf) const;
};

// The write set (records.h, namespace writable) in parts. The used
// factors are the entries of states.facs that name an element of Facs
// (truncated toward zero). Nothing is refused when the parts are replaced
// or kept: the views refuse a malformed record before anything is written.
namespace writes {
inline constexpr unsigned FACTORS = 1;  // LD and dfm of every used factor
inline constexpr unsigned COUNTS = 2;   // dfcs
inline constexpr unsigned RECORD = 4;   // comlls, mixll, comwgs, facwgs, faceps
inline constexpr unsigned ALL = FACTORS | COUNTS | RECORD;
}  // namespace writes

// One step of recursive quasi-Bayes estimation of Mix in place for the
// data record at the current sample (the data source bound by the caller);
// see MixStep::update. With skip, data vectors holding NaN or Inf are
// skipped; returns the number of factor records skipped.
long long mixupdt(mxArray* Mix, int status, bool skip = false);

// Forgetting in place: dfcs(c) = (1 - mu)*a(c) + mu*dfcs(c) for every
// component, a(c) = alt.dfcs(c) or 0.1; then every used factor is forgotten
// with rate lambda toward the alternative's factor at the same position in
// states.facs (or toward flat statistics when alt is null). Every record is
// checked before anything changes.
void mixfade(const MixtureRecord& mix, double lambda, double mu, const mxArray* alt);

// Degrees-of-freedom totals over the used factors (states.facs): *sd the
// sum of their dfm, *sd0 the sum of their dfm0.
void dftotals(const mxArray* mix, double* sd, double* sd0);

// Flattening in place. A null rate is computed so that the totals return
// to their construction-time values (dfm0, dfcs0); a given rate is used as
// it is. alt (or null) is the alternative mixture, whose factors are taken
// by factor index.
void mixwiden(const MixtureRecord& mix, const double* lambda, const double* mu,
              const mxArray* alt);

// The flattening schedule of blendrefine. The first pass flattens mix in
// place with the rates that bring its totals back to their construction-
// time values and returns the schedule's state for n passes over N records
// learnt with forgetting frg (a 1 x 6 cell: the accumulators, the
// increments, the effective record count and the flattened mixture as the
// reference); each later pass flattens mix toward that reference with
// rates from the accumulators and advances state (in place).
ArrayPtr widenstart(const MixtureRecord& mix, double n, double N, double frg);
void widenstep(const MixtureRecord& mix, mxArray* state);

// The ncom x records matrix of the weights a run kept.
ArrayPtr weightsmatrix(const std::vector<double>& w, std::size_t ncom);

// One step at the current TIME on the estimator mixture Mix (in place),
// with forgetting as in run toward alt (or null), and missing values as
// run says; run.fadeof is not used.
void mixeststep(const MixtureRecord& Mix, const RunSpec& run, const mxArray* alt = nullptr);
// A run over the records selected by ndat (see dataopen) on Mix (in
// place), forgetting toward alt (or null); the totals are written into
// states (faceps only when status is 0). run.fadeof is not used.
void mixestrun(const MixtureRecord& Mix, const mxArray* ndat, const RunSpec& run,
               const mxArray* alt = nullptr);

// The forgetting factor: a real number in (0, 1], or "invalid forgetting".
double forgetting(const mxArray* frg);
// Estimation of the type-21 mixture mix in place with forgetting frg
// toward alt (or null): one step at TIME when ndat is null or its first
// value truncates to 1, else the run ndat selects. With weights, the
// component weights of every record are appended to it; with missing,
// NaN or Inf in data vectors are treated as it says, and the factor
// records skipped are added to its count.
void mixestimate(const MixtureRecord& mix, double frg, const mxArray* ndat, const mxArray* alt,
                 std::vector<double>* weights = nullptr, MissingOption* missing = nullptr);
}  // namespace dyad

#endif
