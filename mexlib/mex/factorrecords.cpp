/*
 * Turns host factor structures into typed values and back, and creates, flattens, forgets,
 * averages and orders factors. An operation reads a record through a reader that holds its table
 * of messages, so faults are told in that operation's words. Flattening, forgetting and averaging
 * then give the numeric routines pointers into the record's own LD and dfm arrays, so results land
 * there without a write-back step. Their checks come before the numeric call, so a refused record
 * stays unchanged.
 */
#include "factorrecords.h"

#include <cmath>
#include <cstring>

#include "../model/factor/average.h"
#include "../model/factor/flatten.h"

namespace dyad {

// ------------------------------------------------------------ reading

double FactorHeadReader::channel() const {
  const mxArray* y = field(record_, FAC_YCHN);
  if (!isrealdouble(y) || mxIsEmpty(y)) return std::nan("");
  return mxGetPr(y)[0];
}

const double* FactorHeadReader::str(std::size_t* n) const {
  const mxArray* s = str(FAC_STR, texts_.str, texts_.strrows);
  *n = strcols(s);
  return *n ? mxGetPr(s) : nullptr;
}

mxArray* FactorReader::ld(std::size_t order) const {
  const char* message = texts().ld;
  mxArray* ld = real(FAC_LD, message);
  // A 0 x 0 LD passes here; averaging refuses it separately. The bound keeps the order within a
  // signed 32-bit int.
  if (rows(ld) != cols(ld) || rows(ld) > 0x7fffffff) fail(message);
  // ANYORDER is the largest size_t, which the bound above rules out as a real order, so the two
  // cannot be confused.
  if (order != ANYORDER && rows(ld) != order) fail(message);
  return ld;
}

Factor FactorReader::read() const {
  Factor f;
  readhead(f);
  f.LD = matrix(FAC_LD, texts().ld);
  return f;
}

PointFactor PointFactorReader::read() const {
  PointFactor f;
  readhead(f);
  f.cove = readmatrix(cove(), texts().cove);
  f.Eth = readmatrix(eth(), texts().eth);
  f.Cth = readmatrix(cth(), texts().cth);
  return f;
}

// ------------------------------------------------------------ records

ArrayPtr writefactor(const Factor& f) {
  return writerecord(schema::FACTOR, {newscalar(f.ychn), writematrix(f.str), newscalar(f.dfm),
                                      newscalar(f.type), writematrix(f.LD)});
}

ArrayPtr writepointfactor(const PointFactor& f) {
  return writerecord(schema::FACTORPOINT,
                     {newscalar(f.ychn), writematrix(f.str), newscalar(f.dfm), newscalar(f.type),
                      writematrix(f.cove), writematrix(f.Eth), writematrix(f.Cth)});
}

StatsRef readstats(const mxArray* fac, const FactorMessages& m) {
  FactorReader r(fac, m);
  mxArray* ld = r.ld();
  // The result points into fac's own arrays, so it holds only while those are neither replaced nor
  // freed. LD is square, hence its order is also the stride.
  return {mxGetPr(ld), rows(ld), rows(ld), r.dfm()};
}

double factortype(const mxArray* fac) {
  const mxArray* t = field(fac, FAC_TYPE);
  if (!isrealdouble(t) || mxIsEmpty(t)) return 0.0;
  // A stored 4.7 reads as 4, so exact comparisons with whole type numbers work.
  return std::trunc(mxGetPr(t)[0]);
}

// ------------------------------------------------------------ creation

namespace {

const char* const BADCHANNEL = "invalid output channel: it as to be natural number";
const char* const NOTNUMBER = "invalid output channel: a number is expected";
const char* const BADSTR = "invalid structure: a real matrix is expected";
const char* const NOTTEXT = "invalid default type: a letter is expected";

Defaults readdefaults(const mxArray* deflt) {
  if (!deflt) return creationdefaults(nullptr);
  std::string letter = text(deflt, NOTTEXT);
  return creationdefaults(&letter);
}

}  // namespace

// The caller gives up both arrays, and their shapes are not checked here, so str and LD must
// already fit together.
ArrayPtr termadopt(int ychn, ArrayPtr str, ArrayPtr LD, double dfm) {
  return writerecord(schema::FACTOR, {newscalar(static_cast<double>(ychn)), std::move(str),
                                      newscalar(dfm), newscalar(1.0), std::move(LD)});
}

ArrayPtr termcreate(const mxArray* ychnin, const mxArray* str, const mxArray* deflt) {
  double yv = scalar(ychnin, BADCHANNEL);
  Matrix s = readmatrix(str, BADSTR);
  int ychn = checkfactorargs(yv, s);
  checkdistinctregressors(s);
  // The letter is read after the channel and str have been checked, whereas termcreatepoint reads
  // it before checking the regressors; this order decides which message a call with several faults
  // gives.
  Defaults d = readdefaults(deflt);
  return writefactor(createfactor(ychn, s, d));
}

ArrayPtr termcreatepoint(const mxArray* ychnin, const mxArray* str, const mxArray* deflt) {
  double yv = scalar(ychnin, NOTNUMBER);
  Matrix s = readmatrix(str, BADSTR);
  Defaults d = readdefaults(deflt);
  int ychn = truncint(yv, NOTNUMBER);
  checkregressors(ychn, s);
  return writepointfactor(createpointfactor(ychn, s, d));
}

// ------------------------------------------------------------ flattening

namespace {

constexpr FactorMessages FLATTEN = FactorMessages::all("invalid factor: a structure is expected")
                                       .but(&FactorMessages::ld, "invalid LD of a factor")
                                       .but(&FactorMessages::dfm, "invalid dfm of a factor");
constexpr FactorMessages TARGET = FactorMessages::all("invalid target factor");
const char* const SMALLTARGET = "the target factor's LD is smaller than the factor's";

// dfm is copied while LD stays a pointer, so later changes to LD show in the view and changes to
// dfm do not.
StatsView viewof(const StatsRef& s) { return {s.ld, s.r, s.stride, *s.dfm}; }

}  // namespace

StatsRef flattenstats(const mxArray* fac) { return readstats(fac, FLATTEN); }

StatsView flattentarget(const mxArray* fac0, std::size_t r) {
  FactorReader t(fac0, TARGET);
  // The square check of ld() is left out on purpose: a target may exceed r in either dimension.
  const mxArray* ld = t.real(FAC_LD, TARGET.ld);
  double dfm = *t.dfm();
  if (rows(ld) < r || cols(ld) < r) fail(SMALLTARGET);
  // Storage is by columns, so the stride is the target's full row count: with r = 3 and a 5 x 5
  // target, row 1, column 2 (0-based) of the block is at 1 + 2 * 5 = 11.
  return {mxGetPr(ld), r, rows(ld), dfm};
}

void checkflattenable(const mxArray* fac, const mxArray* fac0) {
  StatsRef s = readstats(fac, FLATTEN);
  if (fac0) flattentarget(fac0, s.r);
}

void factorwiden(mxArray* fac, const mxArray* fac0, double lambda) {
  StatsRef s = readstats(fac, FLATTEN);
  StatsView t;
  if (fac0) t = flattentarget(fac0, s.r);
  widenstats(s, fac0 ? &t : nullptr, lambda, factortype(fac) == 4.0);
}

void factorfade(mxArray* fac, double lambda, const mxArray* fac0) {
  StatsRef s = readstats(fac, FLATTEN);
  StatsView t;
  if (fac0) t = flattentarget(fac0, s.r);
  fadestats(s, lambda, fac0 ? &t : nullptr);
}

bool statsusable(const mxArray* fac) { return usablestats(viewof(readstats(fac, FLATTEN))); }

bool isestimator(const mxArray* fac) {
  // The tests run left to right, so type is looked up only in a structure, and null gives false
  // instead of a failure.
  return fac && mxIsStruct(fac) && factortype(fac) == rtype::FACTOR;
}

// ------------------------------------------------------------ averaging

namespace {

constexpr FactorMessages AVERAGE =
    FactorMessages::all("invalid factor: a structure with the fields dfm and LD is expected")
        .but(&FactorMessages::ld, "invalid factor: LD must be a non-empty square real matrix")
        .but(&FactorMessages::dfm, "invalid factor: dfm must be a real number");

// The LD of a factor to average: a non-empty square real matrix.
double* averageld(const mxArray* Fac, std::size_t* r) {
  FactorReader f(Fac, AVERAGE);
  f.need({FAC_LD});
  mxArray* LD = f.ld();
  if (rows(LD) == 0) fail(AVERAGE.ld);
  *r = rows(LD);
  return mxGetPr(LD);
}

double* averagedfm(const mxArray* Fac) {
  FactorReader f(Fac, AVERAGE);
  f.need({FAC_DFM});
  return f.dfm();
}

}  // namespace

void factoraverage(mxArray* Fac, const mxArray* Fac1, const mxArray* Fac2, double w1, double w2) {
  // Both LDs are checked before either dfm, then the result's.
  StatsView f1, f2;
  f1.ld = averageld(Fac1, &f1.r);
  f2.ld = averageld(Fac2, &f2.r);
  f1.stride = f1.r;
  f2.stride = f2.r;
  // dfm is taken by value, so f1 keeps its input even when Fac is Fac1 and its dfm is overwritten.
  f1.dfm = *averagedfm(Fac1);
  f2.dfm = *averagedfm(Fac2);
  if (f1.r != f2.r) fail("factors of different sizes cannot be averaged");
  StatsRef out;
  out.ld = averageld(Fac, &out.r);
  out.stride = out.r;
  out.dfm = averagedfm(Fac);
  averagestats(out, f1, f2, w1, w2);
}

// ------------------------------------------------------------ ordering

double facychn(const mxArray* fac) { return FactorReader(fac, ORDERTEXTS).ychn(); }

const double* facstr(const mxArray* fac, std::size_t* n) { return FactorReader(fac, ORDERTEXTS).str(n); }

void termorder(const mxArray* const* facs, std::size_t n, double* positions) {
  std::vector<OrderItem> items(n);
  for (std::size_t j = 0; j < n; ++j) {
    items[j].ychn = facychn(facs[j]);
    // The items point into the records' str arrays, so the records must stay in place until
    // factororder returns.
    items[j].str = facstr(facs[j], &items[j].n);
  }
  std::vector<double> pos = factororder(items);
  // positions is filled only after all records have been read and ordered, so a fault leaves it
  // untouched.
  for (std::size_t j = 0; j < n; ++j) positions[j] = pos[j];
}

}  // namespace dyad
