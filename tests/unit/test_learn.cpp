// Factor update: the weighted update against dense algebra, the trial
// update, the signed floor update, the probabilistic update, and the
// special functions it rests on.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// Globals: DATA 3 x 8 of random numbers, TIME.
std::vector<double> setrandomdata(double time, unsigned seed = 5) {
  // A fixed seed makes DATA repeatable. The returned copy holds the same 24 numbers column by
  // column, for tests that compute their expected values from them.
  std::mt19937 g(seed);
  std::normal_distribution<double> nd;
  Array d(mxCreateDoubleMatrix(3, 8, mxREAL));
  for (std::size_t i = 0; i < 24; ++i) mxGetPr(d.get())[i] = nd(g);
  std::vector<double> v(mxGetPr(d.get()), mxGetPr(d.get()) + 24);
  Array t = scalar(time);
  // Globals left by an earlier test are dropped first, so a test depends on nothing but the DATA
  // and TIME set here.
  dyadhost::clearglobals();
  dyadhost::setglobal("DATA", d.get());
  dyadhost::setglobal("TIME", t.get());
  return v;
}

// A factor record with the given LD (column-major n x n) and dfm.
Array factor(double ychn, Array str, const std::vector<double>& ld, double dfm) {
  // The order of the names matters: the fields are filled by number below, and LDof and dfmof read
  // numbers 4 and 2.
  const char* names[] = {"ychn", "str", "dfm", "type", "LD"};
  Array f(mxCreateStructMatrix(1, 1, 5, names));
  // The order of LD follows from its element count, 16 giving 4. Rounding protects the conversion
  // from a square root that falls just below the integer.
  std::size_t n = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(ld.size()))));
  mxArray* LD = mxCreateDoubleMatrix(n, n, mxREAL);
  for (std::size_t i = 0; i < ld.size(); ++i) mxGetPr(LD)[i] = ld[i];
  mxSetFieldByNumber(f.get(), 0, 0, mxCreateDoubleScalar(ychn));
  // The record takes over str and the arrays created here, and frees them when it is destroyed.
  mxSetFieldByNumber(f.get(), 0, 1, str.release());
  mxSetFieldByNumber(f.get(), 0, 2, mxCreateDoubleScalar(dfm));
  mxSetFieldByNumber(f.get(), 0, 3, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(f.get(), 0, 4, LD);
  return f;
}

// Channel 2 on (1, delay 1), (3, delay 2), the constant 1.
Array samplefactor(unsigned seed, double dfm = 4.0) {
  std::mt19937 g(seed);
  // LD is 4 x 4: one row for the predicted channel and one for each of the three columns of str.
  // Equal seeds give equal records, which the tests use to get a second copy.
  return factor(2, mat(2, 3, {1, 3, 0, 1, 2, 1}), randomld(4, g), dfm);
}

// The data vector of samplefactor at column t (1-based) of the random DATA.
std::vector<double> samplevector(const std::vector<double>& data, int t) {
  // Maps 1-based channel and time to the column-major copy: D(2, 5) is element 1 + 4*3 = 13. The
  // largest delay is 2, so t must be at least 3.
  auto D = [&](int c, int k) { return data[static_cast<std::size_t>((c - 1) + (k - 1) * 3)]; };
  return {D(2, t), D(1, t - 1), D(3, t - 2), 1.0};
}

// Points into the record itself, so it shows later in-place changes and must not outlive the
// record.
const double* LDof(const mxArray* F) { return mxGetPr(mxGetFieldByNumber(F, 0, 4)); }
double dfmof(const mxArray* F) { return mxGetScalar(mxGetFieldByNumber(F, 0, 2)); }

// Prediction error and zeta of the statistics V (n x n) for d = (y, psi).
void predict(const Dense& V, const std::vector<double>& d, double* e, double* zeta) {
  // Splits V into the regressor block and its cross terms with y, then solves two dense systems:
  // theta = Vpp^-1 Vpy gives e = y - theta'psi, and Vpp^-1 psi gives zeta = psi' Vpp^-1 psi. No LD
  // arithmetic is involved, so it serves as an independent reference.
  int n = static_cast<int>(d.size()), m = n - 1;
  Dense Vpp(static_cast<std::size_t>(m * m));
  std::vector<double> Vpy(static_cast<std::size_t>(m)), psi(d.begin() + 1, d.end());
  for (int i = 0; i < m; ++i) {
    Vpy[static_cast<std::size_t>(i)] = V[static_cast<std::size_t>(i + 1)];
    // The shift by one row and one column leaves out y, which has index 0.
    for (int j = 0; j < m; ++j)
      Vpp[static_cast<std::size_t>(i + j * m)] = V[static_cast<std::size_t>((i + 1) + (j + 1) * n)];
  }
  std::vector<double> theta = solve(Vpp, Vpy), vp = solve(Vpp, psi);
  *e = d[0];
  *zeta = 0.0;
  for (int i = 0; i < m; ++i) {
    *e -= theta[static_cast<std::size_t>(i)] * psi[static_cast<std::size_t>(i)];
    *zeta += psi[static_cast<std::size_t>(i)] * vp[static_cast<std::size_t>(i)];
  }
}

}  // namespace

// ------------------------------------------------------------------ factorupdt

TEST(Factorupdt, AddsTheWeightedDyadAndReturnsTheFiltrationError) {
  std::vector<double> data = setrandomdata(5);
  for (double w : {1.0, 0.3, 2.5}) {
    Array F = samplefactor(11);
    // factorupdt overwrites the LD of the record, so the dense statistics and the prediction have
    // to be taken before the call.
    Dense V = ldexpand(LDof(F.get()), 4);
    std::vector<double> d = samplevector(data, 5);
    double e, zeta;
    predict(V, d, &e, &zeta);
    double err = 0;
    EXPECT_EQ(errorof([&] {
                dyad::dataglobals();
                err = dyad::factorupdt(F.get(), w);
              }),
              "");
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) V[static_cast<std::size_t>(i + j * 4)] += w * d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)];
    EXPECT_LT(maxrel(ldexpand(LDof(F.get()), 4), V), 1e-13) << w;
    // The degrees of freedom grow by the weight, not by one per record: 4 becomes 4.3 for w = 0.3.
    EXPECT_DOUBLE_EQ(dfmof(F.get()), 4.0 + w);
    // The returned error is normalised with the statistics from before the update. For w = 1 it is
    // e / sqrt(1 + zeta).
    EXPECT_NEAR(err, std::sqrt(w / (1 + w * zeta)) * e, 1e-12) << w;
  }
}

TEST(Factorprobe, UpdatesACopyAndLeavesTheRecord) {
  std::vector<double> data = setrandomdata(6);
  // F and G are equal records from one seed: the trial runs on F and the real update on G, so the
  // two results can be compared directly.
  Array F = samplefactor(12), G = samplefactor(12);
  std::string snap = dyadhost::serialise(F.get());
  // Four elements more than the 16 of LD, filled with a marker that would reveal a write past the
  // end.
  std::vector<double> scratch(20, -1.0);
  double ep = 0, eu = 0;
  EXPECT_EQ(errorof([&] {
              dyad::dataglobals();
              ep = dyad::factorprobe(F.get(), 0.7, scratch.data(), scratch.size());
              eu = dyad::factorupdt(G.get(), 0.7);
            }),
            "");
  EXPECT_EQ(dyadhost::serialise(F.get()), snap);
  // The trial and the real update have to agree to the last bit, in the error as well as in LD.
  EXPECT_EQ(ep, eu);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(scratch[static_cast<std::size_t>(i)], LDof(G.get())[i]);
  EXPECT_EQ(scratch[16], -1.0);  // nothing beyond r*r
  // Nine elements cannot hold the 16 of the factor's LD.
  Array small(mxCreateDoubleMatrix(3, 3, mxREAL));
  EXPECT_EQ(errorof([&] {
              dyad::dataglobals();
              dyad::factorprobe(F.get(), 1.0, small.get());
            }),
            "the scratch area is smaller than the factor's LD");
}

// ------------------------------------------------------------------ termlearn

TEST(Termlearn, OneCallPerRecordAndTheInputUnchanged) {
  std::vector<double> data = setrandomdata(7);
  Array F = samplefactor(13), w = scalar(0.5), one = scalar(1), zero = scalar(0);
  std::string snap = dyadhost::serialise(F.get());
  // The learning command must not advance TIME. The later calls in this test depend on that, since
  // they use the same data vector again.
  std::string tsnap = dyadhost::serialise(dyadhost::getglobal("TIME"));
  Outcome full = run("termlearn", 2, {F.get()});
  EXPECT_CLEAN(full);
  EXPECT_EQ(dyadhost::serialise(F.get()), snap);
  EXPECT_EQ(dyadhost::serialise(dyadhost::getglobal("TIME")), tsnap);
  EXPECT_DOUBLE_EQ(dfmof(full[0]), 5.0);
  // Two updates with weight 0.5 give one update with weight 1.
  Outcome half = run("termlearn", 1, {F.get(), w.get()});
  EXPECT_CLEAN(half);
  // The second half step starts from the record the first one returned: V + 0.5*d*d' + 0.5*d*d'
  // equals V + d*d', and dfm goes 4, 4.5, 5.
  Outcome twice = run("termlearn", 1, {half[0], w.get()});
  EXPECT_CLEAN(twice);
  EXPECT_LT(maxrel(ldexpand(LDof(twice[0]), 4), ldexpand(LDof(full[0]), 4)), 1e-13);
  EXPECT_DOUBLE_EQ(dfmof(twice[0]), 5.0);
  // Weight 0 leaves LD and dfm and returns 0.
  Outcome none = run("termlearn", 2, {F.get(), zero.get()});
  EXPECT_CLEAN(none);
  EXPECT_EQ(dyadhost::serialise(none[0]), snap);
  EXPECT_EQ(mxGetScalar(none[1]), 0.0);
  // The filtration error output.
  double e, zeta;
  // F still holds the statistics from before the update, because the command returns a new record.
  predict(ldexpand(LDof(F.get()), 4), samplevector(data, 7), &e, &zeta);
  EXPECT_NEAR(mxGetScalar(full[1]), e / std::sqrt(1 + zeta), 1e-12);
}

TEST(Termlearn, Errors) {
  setrandomdata(7);
  Array F = samplefactor(14), nan = scalar(std::nan("")), inf = scalar(INFINITY), text = str("a");
  Array one = scalar(1);
  Array cell(mxCreateCellMatrix(1, 1));
  std::mt19937 g(1);
  Array badld = factor(2, mat(2, 3, {1, 3, 0, 1, 2, 1}), randomld(3, g), 1);
  Array nonsquare = samplefactor(14);
  mxDestroyArray(mxGetFieldByNumber(nonsquare.get(), 0, 4));
  mxSetFieldByNumber(nonsquare.get(), 0, 4, mxCreateDoubleMatrix(4, 3, mxREAL));
  Array nodfm = samplefactor(14);
  mxDestroyArray(mxGetFieldByNumber(nodfm.get(), 0, 2));
  mxSetFieldByNumber(nodfm.get(), 0, 2, mxCreateDoubleMatrix(0, 0, mxREAL));
  Array badstr = samplefactor(14);
  mxDestroyArray(mxGetFieldByNumber(badstr.get(), 0, 1));
  mxSetFieldByNumber(badstr.get(), 0, 1, mxCreateDoubleMatrix(3, 3, mxREAL));
  Array late = factor(2, mat(2, 1, {1, 9}), {1, 0, 0, 1}, 1);
  const char* BADFAC = "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected";
  const char* BADLD = "invalid factor: LD must be square with one row more than str has columns";
  struct Case {
    const char* cmd;
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {"termlearn", 0, {F.get()}, "update in-place is not available more: write Fac = termlearn(Fac, ...)"},
      {"termlearnplus", 0, {F.get()}, "update in-place is not available more: write Fac = termlearnplus(Fac, ...)"},
      {"termlearn", 1, {}, "use: [Fac, err] = termlearn(Fac, w)"},
      {"termlearnplus", 1, {}, "use: [Fac, e2] = termlearnplus(Fac, alpha, e, zeta)"},
      {"termlearn", 1, {F.get(), nan.get()}, "invalid weight: a finite number is expected"},
      {"termlearn", 1, {F.get(), inf.get()}, "invalid weight: a finite number is expected"},
      {"termlearn", 1, {F.get(), text.get()}, "invalid weight: a finite number is expected"},
      {"termlearnplus", 1, {F.get(), nan.get()}, "invalid probability: a finite number is expected"},
      {"termlearnplus", 1, {F.get(), one.get(), nan.get()}, "invalid prediction error: a finite number is expected"},
      {"termlearnplus", 1, {F.get(), one.get(), one.get(), text.get()}, "invalid zeta: a finite number is expected"},
      {"termlearn", 1, {cell.get()}, BADFAC},
      {"termlearn", 1, {badld.get()}, BADLD},
      {"termlearn", 1, {nonsquare.get()}, BADLD},
      {"termlearn", 1, {nodfm.get()}, "invalid factor: dfm must be a number"},
      {"termlearn", 1, {badstr.get()}, "invalid structure: two rows are expected"},
      {"termlearn", 1, {late.get()}, "data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 9) at TIME = 7 reaches sample -2, DATA has samples 1 to 8"},
      {"termlearnplus", 1, {late.get()}, "data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 9) at TIME = 7 reaches sample -2, DATA has samples 1 to 8"},
      {"termlearnplus", 1, {badld.get()}, BADLD},
  };
  for (const Case& c : cases) EXPECT_FAILS_WITH(run(c.cmd, c.nlhs, c.in), c.msg);
  dyadhost::clearglobals();
  EXPECT_FAILS_WITH(run("termlearn", 1, {F.get()}), "global matrix TIME is not defined");
}

// ------------------------------------------------------------------ ldupdtfloor

TEST(Ldupdtfloor, SignedWeightsAgainstDenseAndTheFloor) {
  std::mt19937 g(21);
  std::normal_distribution<double> nd;
  for (double w : {0.8, -0.05, 0.0}) {
    std::vector<double> ld = randomld(5, g), x(5);
    for (double& v : x) v = nd(g);
    x[2] = 0.0;  // a zero entry is reduced like any other
    // The expected matrix is built before the call, since ldupdtfloor overwrites ld.
    Dense V = ldexpand(ld.data(), 5);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) V[static_cast<std::size_t>(i + j * 5)] += w * x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(j)];
    dyad::ldupdtfloor(ld.data(), x.data(), w, 5);
    EXPECT_LT(maxrel(ldexpand(ld.data(), 5), V), 1e-13) << w;
  }
  // Subtracting more than the statistics hold: D stays on the floor.
  std::vector<double> ld = {1.0, 0.5, 0.0, 2.0};  // D = (1, 2), L(1,0) = 0.5
  std::vector<double> x = {0.0, 3.0};
  // Row 1 would become 2 - 3*3 = -7 and is set to the small positive floor instead. There is no
  // error as in ldupdt, and D_0 must remain positive as well.
  dyad::ldupdtfloor(ld.data(), x.data(), -1.0, 2);
  EXPECT_EQ(ld[3], 2.22045e-16);
  EXPECT_GT(ld[0], 0.0);
  std::vector<double> zero = {0.0, 0.0, 0.0, 0.0}, x0 = {1.0, 0.0};
  // The last row has a zero entry, so its D stays 0 and is not lifted to the floor. Row 0 would
  // become 0 - 1 and does end on it.
  dyad::ldupdtfloor(zero.data(), x0.data(), -1.0, 2);
  EXPECT_EQ(zero[3], 0.0);  // no entry in that row: nothing taken
  EXPECT_EQ(zero[0], 2.22045e-16);
}

// ------------------------------------------------------------------ termlearnplus

TEST(Termlearnplus, CertainMembershipEqualsTermlearn) {
  std::vector<double> data = setrandomdata(6);
  for (double dfm : {1.0, 4.0, 30.0}) {
    Array F = samplefactor(15, dfm);
    double e, zeta;
    // The command takes e and zeta from the caller, so the true values for this record are
    // computed first. With others, the equality with termlearn would not hold.
    predict(ldexpand(LDof(F.get()), 4), samplevector(data, 6), &e, &zeta);
    Array a = scalar(1), ea = scalar(e), za = scalar(zeta);
    Outcome plus = run("termlearnplus", 2, {F.get(), a.get(), ea.get(), za.get()});
    Outcome plain = run("termlearn", 1, {F.get()});
    EXPECT_CLEAN(plus);
    EXPECT_CLEAN(plain);
    // With alpha = 1 the formulas of the partial-membership test below reduce to J = 1 and c = y,
    // the full dyad. The tolerance is wider than for termlearn because dfm comes from a numerical
    // root.
    EXPECT_LT(maxrel(ldexpand(LDof(plus[0]), 4), ldexpand(LDof(plain[0]), 4)), 1e-9) << dfm;
    EXPECT_NEAR(dfmof(plus[0]), dfmof(plain[0]), 1e-9 * dfm);
    // The second output is the square of the error passed in, without any scaling by zeta.
    EXPECT_DOUBLE_EQ(mxGetScalar(plus[1]), e * e);
  }
  // With dfm = 0.5 the new dfm is 2, not 1.5.
  Array F = samplefactor(15, 0.5);
  double e, zeta;
  predict(ldexpand(LDof(F.get()), 4), samplevector(data, 6), &e, &zeta);
  Array a = scalar(1), ea = scalar(e), za = scalar(zeta);
  // Here nu = 0.5 + 2 = 2.5 and the matched value is 3.5; less 2 that is 1.5, which the lower
  // bound raises to 2.
  Outcome o = run("termlearnplus", 1, {F.get(), a.get(), ea.get(), za.get()});
  EXPECT_CLEAN(o);
  EXPECT_NEAR(dfmof(o[0]), 2.0, 1e-9);
}

TEST(Termlearnplus, NoMembershipKeepsTheStatistics) {
  setrandomdata(6);
  for (double dfm : {0.5, 7.0}) {
    Array F = samplefactor(16, dfm), a = scalar(0), e = scalar(0.3), z = scalar(0.4);
    std::string snap = dyadhost::serialise(F.get());
    // With alpha = 0 the record has no influence, whatever e and zeta are: B = 0, so J and c
    // vanish and V/S returns D_0.
    Outcome o = run("termlearnplus", 1, {F.get(), a.get(), e.get(), z.get()});
    EXPECT_CLEAN(o);
    EXPECT_EQ(dyadhost::serialise(F.get()), snap);
    EXPECT_LT(maxrel(ldexpand(LDof(o[0]), 4), ldexpand(LDof(F.get()), 4)), 1e-9);
    // The lower bound applies without any learning too: dfm 0.5 comes back as 2, while 7 is kept.
    EXPECT_NEAR(dfmof(o[0]), std::max(dfm, 2.0), 1e-8);
  }
}

// A partial membership: the regressor block gains J*psi*psi', the cross
// term c*psi and D_0 becomes V/S, computed here from the formulas on the
// dense statistics.
TEST(Termlearnplus, PartialMembershipOnDenseStatistics) {
  std::vector<double> data = setrandomdata(6);
  Array F = samplefactor(17, 6.0);
  std::vector<double> d = samplevector(data, 6);
  // Only the y entry changes. The regressors come from channels 1 and 3 at earlier columns, so the
  // rest of d still matches DATA.
  d[0] = 0.0;  // y = 0 is a valid record
  // A second equal record, for the check of the default arguments at the end.
  Array F0 = samplefactor(17, 6.0);
  {
    Array dd(mxCreateDoubleMatrix(3, 8, mxREAL));
    for (std::size_t i = 0; i < 24; ++i) mxGetPr(dd.get())[i] = data[i];
    mxGetPr(dd.get())[1 + 5 * 3] = 0.0;  // DATA(2, 6)
    dyadhost::setglobal("DATA", dd.get());
  }
  // Free values, not the true prediction of this record. The formulas below must use the same
  // ones, since the command does not recompute them.
  double alpha = 0.35, e = 0.8, zeta = 0.6;
  Array a = scalar(alpha), ea = scalar(e), za = scalar(zeta);
  Outcome o = run("termlearnplus", 1, {F.get(), a.get(), ea.get(), za.get()});
  EXPECT_CLEAN(o);
  const double* ld = LDof(F.get());
  // nu is dfm + 2 = 8 and q = 0.64/1.6 = 0.4, the squared error scaled by 1 + zeta.
  double D0 = ld[0], nu = 6.0 + 2, q = e * e / (zeta + 1);
  // A and B weigh the two outcomes, record not belonging and record belonging: 0.65*8/D0 and
  // 0.35*9/(D0 + 0.4).
  double A = (1 - alpha) * nu / D0, B = alpha * (nu + 1) / (D0 + q), S = A + B;
  double Q = (q * A * B / S - alpha) / (zeta + 1), R = e * B / ((zeta + 1) * S);
  // J carries the change Q of the inverse regressor block back to the block itself. It is 0 for
  // alpha = 0 and 1 for alpha = 1, with a partial membership in between.
  double J = -Q / (1 + zeta * Q), c = R + J * (zeta * R - e + d[0]);
  double X = std::log(S / 2) - (1 - alpha) * (dyad::digamma(nu / 2) - std::log(D0)) -
             alpha * (dyad::digamma((nu + 1) / 2) - std::log(D0 + q));
  // V solves X + digamma(V/2) - log(V/2) = 0. It then sets both the new D_0 = V/S and the new dfm
  // = V - 2.
  double V = dyad::dfmmatch(X, 0);
  Dense before = ldexpand(ld, 4), after = ldexpand(LDof(o[0]), 4);
  Dense want = before;
  for (int i = 1; i < 4; ++i) {
    for (int j = 1; j < 4; ++j) want[static_cast<std::size_t>(i + j * 4)] += J * d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)];
    // The cross term goes into column 0 and, in the next line, into row 0, to keep the expected
    // matrix symmetric.
    want[static_cast<std::size_t>(i)] += c * d[static_cast<std::size_t>(i)];
    want[static_cast<std::size_t>(i * 4)] += c * d[static_cast<std::size_t>(i)];
  }
  // Starts at 1 because the formulas give D_0, not the dense entry V(0,0). D_0 is checked on the
  // LD form below.
  for (int i = 1; i < 16; ++i)
    EXPECT_NEAR(after[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], 1e-10 * (1 + std::abs(want[static_cast<std::size_t>(i)])));
  EXPECT_NEAR(LDof(o[0])[0], V / S, 1e-12 * V / S);
  EXPECT_NEAR(dfmof(o[0]), std::max(V - 2, 2.0), 1e-12 * V);
  // Defaults: alpha 1, e 1, zeta 2.
  Array one = scalar(1), two = scalar(2);
  Outcome def = run("termlearnplus", 2, {F0.get()});
  // Spelling out the defaults must give a record equal to the byte, and with e = 1 the second
  // output is 1.
  Outcome expl = run("termlearnplus", 2, {F0.get(), one.get(), one.get(), two.get()});
  EXPECT_CLEAN(def);
  EXPECT_EQ(dyadhost::serialise(def[0]), dyadhost::serialise(expl[0]));
  EXPECT_EQ(mxGetScalar(def[1]), 1.0);
}

// ------------------------------------------------------------------ special functions

TEST(Specfun, GammalnAgainstTheLibraryAndReferenceValues) {
  EXPECT_NEAR(dyad::gammaln(1.0), 0.0, 1e-16);
  EXPECT_NEAR(dyad::gammaln(2.0), 0.0, 1e-16);
  EXPECT_NEAR(dyad::gammaln(0.5), 0.5723649429247001, 1e-15);
  EXPECT_NEAR(dyad::gammaln(10.0), 12.80182748008147, 1e-13);
  EXPECT_NEAR(dyad::gammaln(100.0), 359.1342053695755, 1e-12);
  // For such a tiny argument gamma(x) is 1/x to double precision, so the result has to be exactly
  // -log(x).
  EXPECT_EQ(dyad::gammaln(1e-17), -std::log(1e-17));
  EXPECT_EQ(dyad::gammaln(0.0), INFINITY);
  // Several points sit close together, around 0.68, 4 and 12, to catch a jump between neighbouring
  // arguments.
  for (double x : {1e-10, 0.3, 0.55, 0.6796875, 0.68, 1.2, 1.5, 1.6, 3.9, 4.0, 4.1, 11.9, 12.0, 12.1, 50.0, 1e4, 1e6}) {
    double ref = std::lgamma(x);
    // The error is relative for large values and absolute below 1. The function is zero at 1 and
    // 2, where a purely relative bound could not be met.
    EXPECT_LE(std::abs(dyad::gammaln(x) - ref), 1e-14 * std::max(1.0, std::abs(ref))) << x;
  }
}

TEST(Specfun, GammalnHalfStepBySeriesAndByItsRecurrence) {
  // gammaln(x + 1/2) - gammaln(x) - ln(x)/2. Where lgammal's values are
  // small their difference is a reference to 1e-17; further out the
  // function must satisfy f(x + 1) - f(x) = log1p(1/(2x)) - log1p(1/x)/2,
  // taken in extended precision, which any wrong term of the series breaks.
  for (double x : {0.7, 3.0, 11.9, 12.0, 12.01, 13.5, 20.0, 50.0, 200.0}) {
    long double ref = lgammal(x + 0.5L) - lgammal(static_cast<long double>(x)) - 0.5L * logl(x);
    EXPECT_NEAR(dyad::gammalnhalfstep(x), static_cast<double>(ref), 2e-16 * std::max(1.0, std::abs(x)))
        << x;
  }
  for (double x : {12.5, 17.25, 40.0, 1e3, 1e5, 1e8}) {
    // gammaln(x + 1) - gammaln(x) = ln(x), applied at x + 1/2 and at x, leaves ln((x + 1/2)/x),
    // and the ln(x)/2 term takes away half of ln((x + 1)/x). The gamma function drops out of the
    // reference altogether.
    long double step = log1pl(0.5L / x) - 0.5L * log1pl(1.0L / x);
    double lhs = dyad::gammalnhalfstep(x + 1.0) - dyad::gammalnhalfstep(x);
    EXPECT_NEAR(lhs, static_cast<double>(step), 2.2e-16 / x) << x;
  }
  // The leading term: -1/(8x).
  EXPECT_NEAR(dyad::gammalnhalfstep(1e12), -0.125e-12, 1e-28);
}

TEST(Specfun, Log1pOfNonNegativeArgumentsToHalfAUnit) {
  // Against log1pl, rounded once: within 0.51 units of the last place over
  // the short series' range (sampled on a log scale and up to its edge),
  // the library's value above it, and exact special values.
  std::mt19937 g(49);
  std::uniform_real_distribution<double> lg(-40.0, -10.0), edge(0.9, 1.0);
  // The unit is the gap from the rounded reference to the next double. Correct rounding allows
  // half of it, and the extra 0.01 is the margin given to the function.
  auto check = [](double u) {
    long double ref = log1pl(static_cast<long double>(u));
    double got = dyad::log1pnonneg(u);
    double ulp = std::nextafter(static_cast<double>(ref), HUGE_VAL) - static_cast<double>(ref);
    EXPECT_LE(std::fabs(static_cast<long double>(got) - ref), 0.51L * ulp) << u;
  };
  // Exponents drawn evenly from -40 to -10 give small arguments as much weight as large ones. The
  // next loop crowds the top tenth of the range, just below 2^-10.
  for (int k = 0; k < 20000; ++k) check(std::exp2(lg(g)));
  for (int k = 0; k < 20000; ++k) check(edge(g) * 0x1p-10);
  // The edge 2^-10 itself is expected to give the library's value, bit for bit.
  for (double u : {0x1p-10, 0.01, 0.5, 3.0, 1e300}) EXPECT_EQ(dyad::log1pnonneg(u), std::log1p(u)) << u;
  EXPECT_EQ(dyad::log1pnonneg(0.0), 0.0);
  // The smallest positive double must come back as it is and not be lost as zero; log1p(u) rounds
  // to u for arguments this small.
  EXPECT_EQ(dyad::log1pnonneg(4.9e-324), 4.9e-324);
  EXPECT_EQ(dyad::log1pnonneg(1e-300), 1e-300);
  EXPECT_TRUE(std::isnan(dyad::log1pnonneg(NAN)));
  EXPECT_EQ(dyad::log1pnonneg(INFINITY), INFINITY);
}

TEST(Specfun, DigammaAndTrigammaIdentities) {
  const double g = 0.57721566490153286, pi2 = M_PI * M_PI;
  // Known closed forms: digamma(1) is minus Euler's constant, and digamma(1/2) is lower by
  // 2*ln(2).
  EXPECT_NEAR(dyad::digamma(1.0), -g, 1e-14);
  EXPECT_NEAR(dyad::digamma(0.5), -g - 2 * std::log(2.0), 1e-14);
  // The trigamma series, started at 8, is good to a few units in 1e-13.
  EXPECT_NEAR(dyad::trigamma(1.0), pi2 / 6, 1e-12);
  EXPECT_NEAR(dyad::trigamma(0.5), pi2 / 2, 1e-12);
  for (double x : {1e-3, 0.2, 2.7, 13.5, 400.0}) {
    // The recurrences test points without a closed form. The tolerance follows the size of the
    // step, which is 1000 for digamma at x = 0.001 and 0.0025 at x = 400.
    EXPECT_NEAR(dyad::digamma(x + 1) - dyad::digamma(x), 1 / x, 1e-12 / x) << x;
    EXPECT_NEAR(dyad::trigamma(x) - dyad::trigamma(x + 1), 1 / (x * x), 1e-12 / (x * x)) << x;
  }
  // The small-argument expansions.
  EXPECT_DOUBLE_EQ(dyad::digamma(1e-7), -0.5772156649015329 - 1e7 + 1.6449340668482264e-7);
  EXPECT_DOUBLE_EQ(dyad::trigamma(1e-5), 1e10 - 2.4041138063191885e-5 + 1.6449340668482264);
}

TEST(Dfmmatch, TableRootsAndNewton) {
  // What is left of the equation when f is put in as the root; zero means an exact solution for X.
  auto resid = [](double X, double f) { return X + dyad::digamma(f / 2) - std::log(f / 2); };
  EXPECT_EQ(dyad::DFMROOTS[0], 1.23111353295922);
  EXPECT_EQ(dyad::DFMROOTS[1], 0.86626239587384);
  EXPECT_EQ(dyad::DFMROOTS[98], 0.03743106301508);
  // Every entry solves its equation to its 14 decimals: the residual is
  // within the slope of the equation times half a unit of the last digit.
  for (int k = 0; k < 99; ++k) {
    // Entry k belongs to X = (k + 2)/2, so the table runs from X = 1 at index 0 in steps of 0.5 to
    // X = 50 at index 98.
    double X = (k + 2) / 2.0, f = dyad::DFMROOTS[k];
    double slope = std::abs(dyad::trigamma(f / 2) / 2 - 1 / f);
    EXPECT_LE(std::abs(resid(X, f)), slope * 5e-15 + 1e-13) << k;
  }
  double f1 = dyad::dfmmatch(1.0, 0.0);
  // The table value already solves the equation within the tolerance: it
  // is returned as it stands, with no Newton step.
  EXPECT_EQ(f1, 1.23111353295922);
  EXPECT_LE(std::abs(resid(1.0, f1)), 1e-10);
  // The values lie below, on, between and beyond the table's points, with neighbours close to both
  // ends, 1 and 50.
  for (double X : {0.01, 0.5, 0.999, 1.0, 7.3, 49.99, 50.0, 200.0, 1e4}) {
    double f = dyad::dfmmatch(X, 1e-12);
    EXPECT_GT(f, 0.0) << X;
    EXPECT_LE(std::abs(resid(X, f)), 1e-12 * std::max(1.0, X)) << X;
  }
  // log(f/2) - digamma(f/2) is positive for every f > 0, so no root exists for X of zero or less.
  // The function answers 0 there, and for NaN too.
  EXPECT_EQ(dyad::dfmmatch(0.0, 0.0), 0.0);
  EXPECT_EQ(dyad::dfmmatch(-3.0, 0.0), 0.0);
  EXPECT_EQ(dyad::dfmmatch(std::nan(""), 0.0), 0.0);
  // Rounding keeps the residual above a tiny tolerance: the call still ends.
  double big = dyad::dfmmatch(1e12, 1e-300);
  EXPECT_LE(std::abs(resid(1e12, big)), 1e-3);
}
