// Factor records for learning and prediction.
#include "learnrecords.h"

#include <algorithm>
#include <cmath>

#include "datasource.h"
#include "factorrecords.h"
#include "records.h"

namespace dyad {

namespace {

// Each check starts from the one general text, and the calls of but replace it for the fields
// where a more exact message helps.
constexpr FactorMessages LEARN =
    FactorMessages::all("invalid factor: a structure with fields ychn, str, dfm, type, LD is expected")
        .but(&FactorMessages::dfm, "invalid factor: dfm must be a number")
        .but(&FactorMessages::ld, "invalid factor: LD must be square with one row more than str has columns")
        .but(&FactorMessages::str, "invalid structure: a real matrix is expected")
        .but(&FactorMessages::strrows, "invalid structure: two rows are expected");
// Also the message when a scratch array is not a real double array at all.
const char* const SMALLSCRATCH = "the scratch area is smaller than the factor's LD";


const char* const NOTMIX =
    "a factor-based estimator mixture (type 21 or 121) with fields Facs, coms, dfcs, type, "
    "states is expected";
const char* const BADFACS = "invalid mixture: states.facs names a factor outside Facs";
const char* const BADWORK = "invalid mixture: states.workspace is smaller than a factor's LD";

// The constant subtracted from a difference of log-normalisers: ln(pi)/2 to
// six decimal places, as the mixture step uses it.
const double HALFLNPI = 0.572365;

// What prediction reads of an estimator mixture: its factors, the 1-based
// indices of the used ones (states.facs) and the column count of Facs.
struct MixView {
  const mxArray* Facs;
  // Points into the mixture's own states.facs, so a view is usable only while that mixture exists
  // and is unchanged.
  const double* used;
  std::size_t nused;
  std::size_t nfactors;
};

// Checks the fields of an estimator mixture that prediction reads, and the
// factors its states.facs names.
MixView mixview(const mxArray* Mix) {
  // All checks run before a caller writes a result: a bad entry late in states.facs ends the
  // command with no output entry changed.
  RecordReader m(Mix, NOTMIX, MIXTURE_SCHEMA.n);
  const mxArray* Facs = m.present(MIX_FACS, NOTMIX);
  if (!mxIsCell(Facs)) fail(NOTMIX);
  // The fraction is dropped before comparing, so 21.4 counts as 21; the point-form types 22 and
  // 122 are refused.
  double t = std::trunc(m.number(MIX_TYPE, NOTMIX));
  if (t != rtype::MIXTURE && t != rtype::MIXTURE + rtype::PREDICTOR) fail(NOTMIX);
  RecordReader states(m.structure(MIX_STATES, NOTMIX), NOTMIX, STATES_SCHEMA.n);
  const mxArray* facs = states.real(ST_FACS, NOTMIX);
  MixView v{Facs, mxGetPr(facs), numel(facs), cols(Facs)};
  for (std::size_t i = 0; i < v.nused; ++i) {
    double f = std::trunc(v.used[i]);
    // Written as a negated conjunction so that NaN, which fails each comparison, is refused too.
    // The column count bounds the output entry f-1 and the element count bounds the cell access;
    // they differ for a 0 x 3 cell, which has three columns but no element.
    if (!(f >= 1.0 && f <= static_cast<double>(v.nfactors) && f <= static_cast<double>(numel(Facs))))
      fail(BADFACS);
    // Called for its checks alone; the view is dropped.
    factorview(mxGetCell(Facs, static_cast<std::size_t>(f) - 1));
  }
  return v;
}

// Relies on mixview having checked the entry, and truncates the same way: 2.7 reads element 1, the
// second factor.
const mxArray* factorof(const MixView& v, std::size_t i) {
  return mxGetCell(v.Facs, static_cast<std::size_t>(std::trunc(v.used[i])) - 1);
}

// The element count of the largest LD among the used factors.
std::size_t largestld(const MixView& v) {
  // Stays 0 when states.facs is empty.
  std::size_t most = 0;
  for (std::size_t i = 0; i < v.nused; ++i) {
    const std::size_t r = static_cast<std::size_t>(factorview(factorof(v, i)).r);
    most = std::max(most, r * r);
  }
  return most;
}

}  // namespace

// The view holds pointers into the record, not copies, so an update made through it changes the
// record itself, even though Fac is const here. Callers that only read must keep to operations
// that leave LD and dfm alone.
FactorView factorview(const mxArray* Fac) {
  FactorReader r(Fac, LEARN, FACTOR_SCHEMA.n);
  r.need({FAC_YCHN, FAC_STR, FAC_DFM, FAC_LD});
  double ychn = r.ychn();
  double* dfm = r.dfm();
  std::size_t n = 0;
  const double* str = r.str(&n);
  // LD has one row more than str has columns: three regressors need a 4 x 4 LD, and an empty str a
  // 1 x 1.
  mxArray* LD = r.ld(n + 1);
  if (n + 1 > static_cast<std::size_t>(MAXPSI)) fail("data vector longer than MAXPSI, see mexlib");
  return FactorView{mxGetPr(LD), static_cast<int>(n + 1), dfm, ychn, str};
}

double factorupdt(mxArray* Fac, double w) { return factorupdt(factorview(Fac), datasource(), w); }

double factorprobe(const mxArray* Fac, double w, double* scratch, std::size_t capacity) {
  return factorprobe(factorview(Fac), datasource(), w, scratch, capacity);
}

// The element count is the capacity; the shape of the array is not looked at.
double factorprobe(const mxArray* Fac, double w, mxArray* scratch) {
  if (!isrealdouble(scratch)) fail(SMALLSCRATCH);
  return factorprobe(Fac, w, mxGetPr(scratch), numel(scratch));
}

double factorlearnplus(mxArray* Fac, double alpha, double e, double zeta) {
  return factorlearnplus(factorview(Fac), datasource(), alpha, e, zeta);
}

bool factorcomplete(const mxArray* Fac) {
  const FactorView v = factorview(Fac);
  // r counts one more than the columns of str, hence the subtraction.
  return datasource().fillfactorfinite(v.ychn, v.str, v.r - 1);
}

double factorlognorm(const mxArray* Fac) {
  return factorlognorm(factorview(Fac));
}

double factorlognormnext(const mxArray* Fac, double* scratch, std::size_t capacity) {
  return factorlognormnext(factorview(Fac), datasource(), scratch, capacity);
}

double factorlognormnext(const mxArray* Fac, mxArray* scratch) {
  if (!isrealdouble(scratch)) fail(SMALLSCRATCH);
  return factorlognormnext(Fac, mxGetPr(scratch), numel(scratch));
}

double factorlognorm0(const mxArray* Fac) {
  return factorlognorm0(factorview(Fac));
}

void facsforecast(const mxArray* Mix, double* out, std::size_t nout, double* scratch,
                  std::size_t capacity) {
  MixView v = mixview(Mix);
  if (nout < v.nfactors) fail("the output row is shorter than Facs");
  for (std::size_t i = 0; i < v.nused; ++i) {
    const mxArray* F = factorof(v, i);
    std::size_t f = static_cast<std::size_t>(std::trunc(v.used[i]));
    // The same scratch serves each factor in turn, so nothing in it outlasts one pass. A factor
    // named twice writes its entry twice.
    out[f - 1] = factorlognormnext(F, scratch, capacity) - factorlognorm0(F);
  }
}

void facsforecast(mxArray* Mix, double* out, std::size_t nout) {
  MixView v = mixview(Mix);
  mxArray* work = field(field(Mix, MIX_STATES), ST_WORKSPACE);
  // Sized against the largest used factor up front, so a workspace too small for a later factor is
  // refused before out is touched.
  if (!work || !isrealdouble(work) || numel(work) < largestld(v)) fail(BADWORK);
  facsforecast(static_cast<const mxArray*>(Mix), out, nout, mxGetPr(work), numel(work));
}

ArrayPtr facsforecast(const mxArray* Mix) {
  MixView v = mixview(Mix);
  // The input is only read: the trial updates go to scratch of our own, not
  // to the mixture's workspace.
  Scratch<double> scratch(std::max<std::size_t>(1, largestld(v)));
  ArrayPtr out = newmatrix(1, v.nfactors);
  facsforecast(Mix, mxGetPr(out.get()), v.nfactors, scratch.data(), scratch.size());
  return out;
}

double factorscore(const mxArray* Fac, const mxArray* Fac0) {
  double v = factorlognorm(Fac);
  // With log-normalisers -10 for Fac and -12 for Fac0 the score is -10 + 12 - 0.572365 = 1.427635.
  if (Fac0) v = v - factorlognorm(Fac0) - HALFLNPI;
  return v;
}

}  // namespace dyad
