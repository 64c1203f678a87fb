// The one-record quasi-Bayes step of a factor-based estimator mixture, on
// a view of the mixture's arrays.
#ifndef DYAD_MODEL_MIXTURE_STEP_H
#define DYAD_MODEL_MIXTURE_STEP_H

#include <cstddef>
#include <vector>

#include "../../ld/dydr.h"
#include "../../ld/ldsmall.h"
#include "../data/source.h"
#include "../factor/learn.h"
#include "../factor/lognorm.h"

namespace dyad {

// The arrays of an estimator mixture the step reads and writes, where the
// mixture holds them (raw pointers, checked by the host layer's reader:
// every index below lies inside its array).
struct StepView {
  const double* facs = nullptr;    // the used factors' indices (1-based, ascending)
  std::size_t v = 0;               // their number
  std::vector<FactorView> factor;  // the used factors, in the order of facs
  // Per used factor: the components using it (1-based) and their number.
  std::vector<const double*> users;
  std::vector<std::size_t> nusers;
  const double* coms = nullptr;  // ncom x nf factor indices, each one of facs
  std::size_t ncom = 0, nf = 0;
  double* dfcs = nullptr;        // ndfcs counts (at least ncom)
  std::size_t ndfcs = 0;
  // Per-record results: comlls and comwgs (ncom), mixll (1), facwgs and
  // faceps (indexed by factor index, at least the largest used one).
  double *comlls = nullptr, *mixll = nullptr, *comwgs = nullptr, *facwgs = nullptr,
         *faceps = nullptr;
};

// Position of factor index x in the ascending used factors facs[0 .. v-1],
// or v.
std::size_t positionof(const double* facs, std::size_t v, double x);

// The step of one mixture, resolved once: every factor's data vector
// resolved (VectorPlan), the component and user indices as positions, and
// scratch for a record's vectors, reductions and predictions sized to the
// mixture. An estimation run prepares it once and steps it for every
// record; it stays valid while the mixture's arrays are not replaced (the
// step and forgetting change their values in place).
class MixStep {
 public:
  // The data are read from src at its itime.
  MixStep(StepView view, DataSource& src);
  // The step for the record at the source's itime:
  //   - every used factor's predictive log-density, the log-normaliser
  //     after a trial update by the record less the one before: from the
  //     record's reduced data vector, which gives the trial diagonal's
  //     ratios in closed form, or, where the trial update would take an
  //     unusual branch (an entry that is not positive, a clamped weight),
  //     from the trial diagonal itself; no LD is copied;
  //   - comlls (component log-densities with their prior weights), mixll,
  //     the component weights comwgs and the factor weights facwgs;
  //   - with status 0 only: every used factor updated with its weight (its
  //     filtration error into faceps) and comwgs added to dfcs.
  // A data record for which no component weight can be formed (a NaN
  // component log-density, or none finite) is refused after comlls and
  // mixll are written and before any weight, factor or count changes.
  //
  // A data vector holding NaN or Inf is refused (fillvector's message),
  // unless missing values are skipped (skipmissing): then a factor whose
  // data vector is not finite is left out of the record, which is the
  // record with that factor's channel marginalised out: its predictive
  // log-density counts as 0 in its components' comlls, it is not updated,
  // and its facwgs and faceps entries are 0 for the record. When no
  // factor named in coms has a finite data vector, the record changes
  // nothing: comlls, mixll, comwgs and the used factors' facwgs and
  // faceps are 0, and no factor and no count changes.
  void update(int status);
  // Whether data vectors holding NaN or Inf are skipped (default: refused).
  void skipmissing(bool on) { skip_ = on; }
  // The factor records skipped so far (one per used factor and record).
  long long skipped() const { return skipped_; }

 private:
  // One used factor (in the order of facs) resolved for the step: where
  // its arrays and its record's vectors are, its kernels by size, and the
  // components using it.
  struct Slot {
    double* LD = nullptr;
    double* dfm = nullptr;
    int r = 0;
    std::size_t entry = 0;           // its entry of facwgs and faceps (facs - 1)
    double* x = nullptr;             // its data vector of the record
    double* pivots = nullptr;        // its reduced data vector
    double* red = nullptr;           // its reduced entries (r x r)
    VectorPlan* plan = nullptr;      // its vector's assembly; null when another fills it
    std::size_t filler = 0;          // the factor that fills its vector
    SmallPivots pivotsof = nullptr;  // phase 1 by its size (null: a large factor)
    SmallUpdates alone = nullptr;    // its update by itself (null: a large factor)
    std::size_t update = 0;          // its entry of updates_ (a small factor)
    const std::size_t* users = nullptr;  // the components using it (0-based)
    std::size_t nusers = 0;
  };
  // Factors of one size updated together by one kernel.
  struct UpdateGroup {
    std::size_t first = 0;  // its first entry of updates_
    SmallUpdates run = nullptr;
  };

  StepView mix_;
  DataSource& src_;
  std::vector<Slot> slots_;
  std::vector<VectorPlan> plans_;       // every data vector's assembly
  std::vector<long long> planints_;     // the integers of the plans
  std::vector<double> vectors_;         // every data vector of the record
  std::vector<double> pivots_;          // every factor's reduced data vector
  std::vector<double> red_;             // every factor's reduced entries (r x r)
  std::vector<std::size_t> redat_;      // where they start
  std::vector<double> gains_;           // a large factor's gains of the update
  std::vector<ReductionChain> chains_;  // a large factor's update chain
  std::vector<SmallUpdate> updates_;    // the small factors' updates, by size
  std::vector<UpdateGroup> groups_;
  std::vector<std::size_t> members_;    // coms as positions in facs
  std::vector<std::size_t> users_;      // the slots' users, one after another
  // Per-record work: the factor predictions and their prepared parts, the
  // component terms, a data vector and a trial diagonal.
  std::vector<double> ll_;
  std::vector<PivotGain> prepared_;
  std::vector<char> closed_;
  std::vector<double> terms_;
  std::vector<double> trialx_, trialdiag_;
  // Factors of more than LARGE entries update by ldchainapply (updatekept).
  static constexpr int LARGE = 8;
  static_assert(LARGE == SMALL, "the small kernels cover every factor that is not large");
  bool anylarge_ = false;
  // Skipping missing values: the mode, the count, and per record the
  // factors left out.
  bool skip_ = false;
  long long skipped_ = 0;
  std::vector<char> gap_;

  void layout();
  void resolvevectors();
  void resolveindices();
  void groupupdates();
  const char* predict(int status, bool& done);
  void factorvalues(const char* left);
  void weigh(const char* left);
  void learn(const char* left);
  bool anyevidence(const char* gap) const;
  void noevidence(int status);
  void updatekept(const char* gap);
};

}  // namespace dyad

#endif
