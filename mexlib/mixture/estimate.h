// Mixture estimation over data, iterative estimation, statistics and divergence.
//
// A run over many records applies the one-record update step of an
// estimator mixture (type 21) to every record from maxtd + 1 to the end that
// the data source gives for ndat (a number, [] for all of DATA, or a file
// streamed through DATA), with forgetting after each step, and leaves in
// states the totals of the per-record results: comlls, comwgs, facwgs, the
// squares of faceps, and mixll (the log-likelihood of the data under the
// sequentially estimated mixture). TIME is set to maxtd + 1 first and left
// one past the last record; a run that stops early leaves it at the record
// where it stopped.
#ifndef DYAD_MIXTURE_ESTIMATE_H
#define DYAD_MIXTURE_ESTIMATE_H

#include <vector>

#include "../mex/boundary.h"

namespace dyad {

// The totals of a run, kept in scratch memory sized once per run, and the
// per-record fields of states they are taken from and written back to.
class RunTotals {
 public:
  // Binds the fields of the estimator mixture Mix (checked: sizes agree
  // with coms and Facs) and sets every total to 0.
  explicit RunTotals(mxArray* Mix);
  // Adds the values the last step left in states.
  void add();
  // Writes the totals into states; faceps only when witheps.
  void write(bool witheps);
  int ncom() const { return ncom_; }
  int nfac() const { return nfac_; }
  // The component weights of the last step.
  const double* comwgs() const { return comwgs_; }

 private:
  int ncom_ = 0, nfac_ = 0;
  double *comlls_ = nullptr, *mixll_ = nullptr, *comwgs_ = nullptr, *facwgs_ = nullptr,
         *faceps_ = nullptr;
  Scratch<double> sum_;
};

// How a run treats each record.
struct RunSpec {
  int status = 0;                 // 0: estimate; any other value: predict and weigh only
  double frg = 1.0;               // forgetting after each step when below 1 (status 0)
  const mxArray* alt = nullptr;   // alternative mixture of the forgetting, or none
  // When set, the component weights of every record are appended to it
  // (ncom values a record): nothing is kept when no one asks for them.
  std::vector<double>* weights = nullptr;
};

// The ncom x records matrix of the weights a run kept.
ArrayPtr weightsmatrix(const std::vector<double>& w, std::size_t ncom);

// One step at the current TIME on the estimator mixture Mix (in place),
// with forgetting as in run.
void mixeststep(mxArray* Mix, const RunSpec& run);

// A run over the records selected by ndat on Mix (in place); the totals
// are written into states (faceps only when status is 0).
void mixestrun(mxArray* Mix, const mxArray* ndat, const RunSpec& run);

// The type of a mixture to estimate; anything but a mixture record is
// refused with the usage of blendlearn, a predictor with its message.
int estimationtype(const mxArray* Mix);
// Whether ndat asks for one step at TIME (null, or a first value of 1).
bool isonestep(const mxArray* ndat);
// Estimation of the type-21 mixture mix in place with forgetting frg (a
// rate in (0, 1]) toward alt (or null): one step or the run ndat selects.
// With weights, the component weights of every record are appended to it.
void mixestimate(mxArray* mix, const mxArray* frg, const mxArray* ndat, const mxArray* alt,
                 std::vector<double>* weights = nullptr);
// An estimated copy of Mix (converted to type 21 when it is of another
// estimator type): Mix = blendlearn(Mix, frg, ndat).
ArrayPtr mixest(const mxArray* Mix, const mxArray* frg, const mxArray* ndat);

}  // namespace dyad

#endif
