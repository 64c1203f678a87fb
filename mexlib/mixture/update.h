// The one-record quasi-Bayes step of a factor-based estimator mixture.
#ifndef DYAD_MIXTURE_UPDATE_H
#define DYAD_MIXTURE_UPDATE_H

#include <cstddef>
#include <vector>

#include "../mex/datasource.h"
#include "../mex/learnrecords.h"
#include "../ld/dydr.h"
#include "../mex/boundary.h"
#include "../core/limits.h"

namespace dyad {

// The step of one mixture, checked and resolved once: raw pointers into
// the mixture's arrays. An estimation run prepares it once and steps it for
// every record; it stays valid while the mixture's arrays are not replaced
// (the step and forgetting change their values in place). Preparing makes
// every check mixupdt makes; stepping reads only what was checked.
class MixStep {
 public:
  // With resolve, every factor's data vector is resolved and the step gets
  // scratch for the vectors of a record (an estimation run: set up once,
  // used for every record); without it the step allocates nothing and
  // assembles each vector as it goes (a single step). Both give the same
  // values.
  explicit MixStep(mxArray* Mix, bool resolve = true);
  // The step for the record at itime (see mixupdt).
  void update(int status);

 private:
  bool resolved_ = false;
  std::size_t v_ = 0;             // used factors
  const double* facs_ = nullptr;  // their indices, ascending
  FactorView view_[MAXFAC];
  // Their data vectors, resolved (in a run only: sized there, so that a
  // single step does not pay for initialising MAXFAC plans).
  std::vector<VectorPlan> plan_;
  std::size_t at_[MAXFAC];        // where their vectors start in pivots_, gains_
  std::size_t xat_[MAXFAC];       // where their data vectors start in x_
  bool fills_[MAXFAC];            // the first factor of its channel and structure
  Scratch<long long> plans_;      // the integers of the plans
  Scratch<double> x_;             // every factor's data vector of the record
  Scratch<double> pivots_;        // every factor's reduced data vector
  Scratch<double> gains_;         // every factor's gains of the update
  ReductionChain chains_[MAXFAC];
  Scratch<std::size_t> members_;  // coms as positions in facs
  const double* users_[MAXFAC];   // components that use each factor
  std::size_t nusers_[MAXFAC];
  Scratch<std::size_t> userix_;   // in a run: those components as indices,
  std::size_t userat_[MAXFAC];    // each factor's from userat_[k]
  const double* coms_ = nullptr;
  std::size_t ncom_ = 0, nf_ = 0;
  double* dfcs_ = nullptr;
  std::size_t ndfcs_ = 0;  // all entries of dfcs, which the prior weights share
  double *comlls_ = nullptr, *mixll_ = nullptr, *comwgs_ = nullptr, *facwgs_ = nullptr,
         *faceps_ = nullptr;
};

// One step of recursive quasi-Bayes estimation of the type-21 mixture Mix,
// in place, for the data record at the current sample (itime and DATA
// bound by the caller through dataglobals):
//   - every used factor's predictive log-density, the log-normaliser after
//     a trial update by the record less the one before: from the record's
//     reduced data vector, which gives the trial diagonal's ratios in
//     closed form, or, where the trial update would take an unusual branch
//     (an entry that is not positive, a clamped weight), from the trial
//     diagonal itself; no LD is copied, and states.workspace is checked
//     but not used;
//   - comlls (component log-densities with their prior weights), mixll,
//     the component weights comwgs and the factor weights facwgs;
//   - with status 0 only: every used factor updated with its weight (its
//     filtration error into faceps) and comwgs added to dfcs.
// The step allocates nothing per record: its scratch is set up when it is
// prepared, and all results go into the fields of states.
// A malformed record is refused before any field is written; a data record
// for which no component weight can be formed (a NaN component
// log-density, or none finite) is refused after comlls and mixll are
// written and before any weight, factor or count changes.
void mixupdt(mxArray* Mix, int status);

}  // namespace dyad

#endif
