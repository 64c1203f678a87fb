// Log-normalisers, factor predictions of a mixture and the factor score.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// The seed is fixed, so each call produces the same 2 x 6 DATA and only TIME differs. Expected
// values worked out after one call therefore still hold after another. Old globals are cleared
// first, so nothing carries over from an earlier test.
void setdata(double time) {
  std::mt19937 g(9);
  std::normal_distribution<double> nd;
  Array d(mxCreateDoubleMatrix(2, 6, mxREAL));
  for (std::size_t i = 0; i < 12; ++i) mxGetPr(d.get())[i] = nd(g);
  Array t = scalar(time);
  dyadhost::clearglobals();
  dyadhost::setglobal("DATA", d.get());
  dyadhost::setglobal("TIME", t.get());
}

// Takes over str, which becomes part of the new record and must not be used or freed by the
// caller. The record comes back as a bare pointer, so the caller has to wrap it in an Array or put
// it in a cell. n must be one more than the number of columns of str.
mxArray* factor(double ychn, mxArray* str, int n, double dfm, unsigned seed) {
  const char* names[] = {"ychn", "str", "dfm", "type", "LD"};
  mxArray* f = mxCreateStructMatrix(1, 1, 5, names);
  std::mt19937 g(seed);
  std::vector<double> ld = randomld(n, g);
  mxArray* LD = mxCreateDoubleMatrix(static_cast<std::size_t>(n), static_cast<std::size_t>(n), mxREAL);
  for (std::size_t i = 0; i < ld.size(); ++i) mxGetPr(LD)[i] = ld[i];
  mxSetFieldByNumber(f, 0, 0, mxCreateDoubleScalar(ychn));
  mxSetFieldByNumber(f, 0, 1, str);
  mxSetFieldByNumber(f, 0, 2, mxCreateDoubleScalar(dfm));
  mxSetFieldByNumber(f, 0, 3, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(f, 0, 4, LD);
  return f;
}

// The values are given row by row: {1, 0, 1, 1} with n = 2 has rows (1, 0) and (1, 1), so its
// columns are (1, 1), channel 1 one step back, and (0, 1), the constant.
mxArray* strof(std::size_t n, std::initializer_list<double> rowwise) { return mat(2, n, rowwise).release(); }

// A factor-based estimator mixture of three factors; states.facs as given,
// workspace m x m.
Array mixture(std::initializer_list<double> facs, std::size_t work = 3, double type = 21) {
  const char* names[] = {"Facs", "coms", "dfcs", "type", "states"};
  // states is also filled by number: facs is position 4 and workspace position 13, so this order
  // must be kept. Fields not set below stay empty.
  const char* snames[] = {"mapping", "sortcoms", "modelled", "notmodelled", "facs", "maxtd", "dfm0",
                          "dfcs0",   "comlls",   "mixll",    "comwgs",      "facwgs", "faceps",
                          "workspace"};
  Array mix(mxCreateStructMatrix(1, 1, 5, names));
  mxArray* Facs = mxCreateCellMatrix(1, 3);
  // The LD sizes are 2, 3 and 1, so the default workspace of 3 x 3 is just large enough for the
  // largest factor. The fixed seeds give the same factors in each mixture, whichever of them facs
  // selects.
  mxSetCell(Facs, 0, factor(1, strof(1, {1, 1}), 2, 3.0, 1));
  mxSetCell(Facs, 1, factor(2, strof(2, {1, 0, 1, 1}), 3, 5.5, 2));
  mxSetCell(Facs, 2, factor(2, mxCreateDoubleMatrix(0, 0, mxREAL), 1, 2.0, 3));
  mxSetFieldByNumber(mix.get(), 0, 0, Facs);
  mxSetFieldByNumber(mix.get(), 0, 1, mxCreateDoubleScalar(2));
  mxSetFieldByNumber(mix.get(), 0, 2, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(mix.get(), 0, 3, mxCreateDoubleScalar(type));
  mxArray* st = mxCreateStructMatrix(1, 1, 14, snames);
  Array f(mxCreateDoubleMatrix(1, facs.size(), mxREAL));
  std::size_t k = 0;
  for (double v : facs) mxGetPr(f.get())[k++] = v;
  mxSetFieldByNumber(st, 0, 4, f.release());
  mxSetFieldByNumber(st, 0, 13, mxCreateDoubleMatrix(work, work, mxREAL));
  mxSetFieldByNumber(mix.get(), 0, 4, st);
  return mix;
}

// i counts from zero while states.facs counts from one: facof(mix, 1) is the factor that facs
// calls 2.
const mxArray* facof(const mxArray* mix, std::size_t i) {
  return mxGetCell(mxGetFieldByNumber(mix, 0, 0), i);
}

// Log density of a Student t with nu degrees of freedom, location mu and
// squared scale s2, at x.
double tlogpdf(double x, double nu, double mu, double s2) {
  // z is the squared distance over nu * s2, so the density's kernel is (1 + z) to the power -(nu +
  // 1) / 2; log1p keeps its logarithm accurate when z is small.
  double z = (x - mu) * (x - mu) / (nu * s2);
  return std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2) - 0.5 * std::log(nu * M_PI * s2) -
         (nu + 1) / 2 * std::log1p(z);
}

}  // namespace

// The two conventions differ in the degrees of freedom: ldlognorm and factorlognorm use (dfm + 2)
// / 2, factorlognorm0 uses dfm / 2. For dfm = 4 that is 3 against 2, in the gamma term and in the
// power of D_0 alike.
TEST(Lognorm, SingleRowAndTheTwoConventions) {
  std::vector<double> ld1 = {0.7};
  double dfm = 3.0;
  // With one row only D_0 = 0.7 enters, and dfm = 3 gives (3 + 2) / 2 = 2.5.
  EXPECT_NEAR(dyad::ldlognorm(ld1.data(), dfm, 1), std::lgamma(2.5) - 2.5 * std::log(0.7), 1e-14);
  // The diagonal is 2.0 and 0.5. The 0.3 below it is missing from the expected value on purpose:
  // the normaliser depends on D alone.
  std::vector<double> ld = {2.0, 0.3, 0.0, 0.5};
  EXPECT_NEAR(dyad::ldlognorm(ld.data(), dfm, 2),
              std::lgamma(2.5) - 2.5 * std::log(2.0) - 0.5 * std::log(0.5 + 1e-16), 1e-14);
  // 1e-16 is added to the regressors' D only: a zero there stays finite, a
  // zero D_0 does not.
  std::vector<double> zd = {2.0, 0.0, 0.0, 0.0};
  EXPECT_NEAR(dyad::ldlognorm(zd.data(), dfm, 2),
              std::lgamma(2.5) - 2.5 * std::log(2.0) - 0.5 * std::log(1e-16), 1e-13);
  // Here D_0 is the zero entry, and -2.5 * log(0) is plus infinity, which is returned as it is.
  std::vector<double> z0 = {0.0, 0.0, 0.0, 1.0};
  EXPECT_EQ(dyad::ldlognorm(z0.data(), dfm, 2), INFINITY);
  Array F(factor(1, strof(1, {1, 1}), 2, 4.0, 4));
  const double* L = mxGetPr(mxGetFieldByNumber(F.get(), 0, 4));
  double n0 = std::lgamma(2.0) - 2.0 * std::log(L[0]) - 0.5 * std::log(L[3] + 1e-16);
  EXPECT_NEAR(dyad::factorlognorm0(F.get()), n0, 1e-13);
  EXPECT_NEAR(dyad::factorlognorm(F.get()),
              std::lgamma(3.0) - 3.0 * std::log(L[0]) - 0.5 * std::log(L[3] + 1e-16), 1e-13);
}

// The prediction of a factor for the record at TIME equals the Student t
// density of its output computed from the dense statistics, plus ln sqrt(pi).
TEST(Termforecast, StudentDensityOfTheUsedFactorsOnly) {
  // At TIME 4 the output is read from column 4 of DATA and a delay of one from column 3, which are
  // columns 3 and 2 when counted from zero.
  setdata(4);
  Array mix = mixture({2});
  std::string snap = dyadhost::serialise(mix.get());
  Outcome o = run("termforecast", 1, {mix.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(dyadhost::serialise(mix.get()), snap);  // workspace included
  ASSERT_EQ(mxGetN(o[0]), 3u);
  // A factor that states.facs does not name keeps exactly 0 in the result, which still has one
  // entry per factor in Facs.
  EXPECT_EQ(at(o[0], 0, 0), 0.0);
  EXPECT_EQ(at(o[0], 0, 2), 0.0);
  const mxArray* F = facof(mix.get(), 1);
  const double* L = mxGetPr(mxGetFieldByNumber(F, 0, 4));
  Dense V = ldexpand(L, 3);
  const mxArray* D = dyadhost::getglobal("DATA");
  double y = at(D, 1, 3), psi[2] = {at(D, 0, 2), 1.0};  // DATA(2,4); DATA(1,3), 1
  // V is 3 x 3 by columns, with the output first. Entries 4, 5, 7 and 8 are the regressors' block,
  // and entries 1 and 2 link the regressors to the output.
  Dense Vpp = {V[4], V[5], V[7], V[8]};
  // theta solves the normal equations Vpp * theta = Vpy, giving the regression coefficients; vp is
  // Vpp^-1 * psi, needed for the quadratic form zeta = psi' * Vpp^-1 * psi.
  std::vector<double> theta = solve(Vpp, {V[1], V[2]}), vp = solve(Vpp, {psi[0], psi[1]});
  double zeta = psi[0] * vp[0] + psi[1] * vp[1], mu = theta[0] * psi[0] + theta[1] * psi[1];
  double dfm = 5.5, D0 = L[0];
  // The squared scale D_0 * (1 + zeta) / dfm widens with zeta, that is, with how poorly the
  // regressor is covered by the statistics.
  double want = tlogpdf(y, dfm, mu, D0 * (1 + zeta) / dfm) + 0.5 * std::log(M_PI);
  EXPECT_NEAR(at(o[0], 0, 1), want, 1e-10);
  // All used factors; a factor with no regressor.
  Outcome all = run("termforecast", 1, {mixture({1, 2, 3}).get()});
  EXPECT_CLEAN(all);
  EXPECT_NEAR(at(all[0], 0, 1), want, 1e-10);
  // Factor 3 can be read from the first mixture although the prediction came from another, since
  // both were built from the same seeds. With no regressors, mu and zeta are 0 and the squared
  // scale is D_0 / 2.
  const double* L3 = mxGetPr(mxGetFieldByNumber(facof(mix.get(), 2), 0, 4));
  EXPECT_NEAR(at(all[0], 0, 2), tlogpdf(y, 2.0, 0.0, L3[0] / 2.0) + 0.5 * std::log(M_PI), 1e-10);
}

TEST(Facsforecast, UsesTheWorkspaceAndLeavesOtherEntries) {
  setdata(4);
  Array mix = mixture({1, 3});
  // 7 is a marker: after the call it must still stand at the factor not in use and be gone from
  // the two that are, so entries are skipped and not zeroed.
  std::vector<double> out = {7, 7, 7};
  EXPECT_EQ(errorof([&] {
              // facsforecast is called directly and not through a command, so the test itself has
              // to call dataglobals before it.
              dyad::dataglobals();
              dyad::facsforecast(mix.get(), out.data(), out.size());
            }),
            "");
  EXPECT_NE(out[0], 7.0);
  EXPECT_EQ(out[1], 7.0);
  EXPECT_NE(out[2], 7.0);
  // Factor 2 has a 3 x 3 LD and the workspace is only 2 x 2, so the call must be refused before
  // anything is written there.
  Array small = mixture({2}, 2);
  EXPECT_EQ(errorof([&] {
              dyad::dataglobals();
              dyad::facsforecast(small.get(), out.data(), out.size());
            }),
            "invalid mixture: states.workspace is smaller than a factor's LD");
}

TEST(Termforecast, Errors) {
  setdata(4);
  const char* NOTMIX =
      "a factor-based estimator mixture (type 21 or 121) with fields Facs, coms, dfcs, type, "
      "states is expected";
  Array bigf = mixture({4}), zero = mixture({0}), nanf = mixture({std::nan("")});
  Array point = mixture({1}, 3, 22), fac(factor(1, strof(1, {1, 1}), 2, 1, 1));
  Array early = mixture({2});
  Array notcell = mixture({1});
  mxDestroyArray(mxGetFieldByNumber(notcell.get(), 0, 0));
  mxSetFieldByNumber(notcell.get(), 0, 0, mxCreateDoubleScalar(1));
  EXPECT_FAILS_WITH(run("termforecast", 1, {}), "use: lls = termforecast(Mix)");
  for (const mxArray* m : {point.get(), fac.get(), notcell.get()})
    EXPECT_FAILS_WITH(run("termforecast", 1, {m}), NOTMIX);
  for (const mxArray* m : {bigf.get(), zero.get(), nanf.get()})
    EXPECT_FAILS_WITH(run("termforecast", 1, {m}),
                      "invalid mixture: states.facs names a factor outside Facs");
  setdata(1);
  EXPECT_FAILS_WITH(run("termforecast", 1, {early.get()}), "data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6");
  // A predictor of the same layout is read as well.
  setdata(4);
  Outcome p = run("termforecast", 1, {mixture({2}, 3, 121).get()});
  EXPECT_CLEAN(p);
}

TEST(Termscore, ScoreAndItsDifference) {
  Array F(factor(1, strof(1, {1, 1}), 2, 4.0, 4)), G(factor(1, strof(1, {1, 1}), 2, 9.0, 5));
  Outcome one = run("termscore", 0, {F.get()});
  EXPECT_CLEAN(one);
  const double* L = mxGetPr(mxGetFieldByNumber(F.get(), 0, 4));
  // dfm = 4 gives (4 + 2) / 2 = 3, the convention of factorlognorm, and not that of
  // factorlognorm0.
  double nF = std::lgamma(3.0) - 3.0 * std::log(L[0]) - 0.5 * std::log(L[3] + 1e-16);
  EXPECT_NEAR(mxGetScalar(one[0]), nF, 1e-13);
  Outcome same = run("termscore", 1, {F.get(), F.get()});
  EXPECT_CLEAN(same);
  // The two scores cancel exactly for the same factor and only the added constant is left, so the
  // comparison can be exact.
  EXPECT_EQ(mxGetScalar(same[0]), -0.572365);
  Outcome diff = run("termscore", 1, {G.get(), F.get()});
  // The difference is the first argument's score minus the second's; G and F have different dfm
  // and LD, so swapping them would be noticed.
  EXPECT_NEAR(mxGetScalar(diff[0]), dyad::factorlognorm(G.get()) - nF - 0.572365, 1e-12);
  Array cell(mxCreateCellMatrix(1, 1));
  EXPECT_FAILS_WITH(run("termscore", 1, {}), "use: vll = termscore(Fac,Fac0)");
  EXPECT_FAILS_WITH(run("termscore", 1, {F.get(), F.get(), F.get()}), "use: vll = termscore(Fac,Fac0)");
  EXPECT_FAILS_WITH(run("termscore", 1, {cell.get()}),
                    "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected");
}
