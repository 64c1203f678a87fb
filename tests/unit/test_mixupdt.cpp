// The mixture step through the own host (plug-in mixupdtstep), checked
// against the same step computed from its definition on dense matrices:
// Student-t predictive densities of the factors, log-sum-exp over the
// components, the weights, then the weighted factor updates.
#include <cmath>
#include <cstring>
#include <limits>

#include "alldyad.h"
#include "support.h"

using namespace dt;

namespace {

const double HALFLNPI6 = 0.572365;  // the step's rounded ln(pi)/2
const double NEGINF = -std::numeric_limits<double>::infinity();

struct Col {
  double ch, delay;
};

// A random regressor that str does not hold yet (a factor names each
// regressor once): channel 0 to 4 (0: a constant of value 1 to 6) at delay
// 1 or 2.
Col newregressor(const std::vector<Col>& str, std::mt19937& g) {
  std::uniform_int_distribution<int> pick(0, 1000);
  for (;;) {
    int c = pick(g) % 5;
    Col x{static_cast<double>(c), c == 0 ? 1.0 + pick(g) % 6 : 1.0 + pick(g) % 2};
    bool held = false;
    for (const Col& y : str) held = held || (y.ch == x.ch && y.delay == x.delay);
    if (!held) return x;
  }
}

// A factor as the dense check sees it.
struct DenseFac {
  int ychn;
  std::vector<Col> str;
  Dense V;
  double nu;
  int r() const { return static_cast<int>(str.size()) + 1; }
};

// The data: 4 channels, 30 samples.
struct Data {
  std::vector<double> x;  // column-major 4 x 30
  double at(int ch, int t) const { return x[static_cast<std::size_t>((ch - 1) + (t - 1) * 4)]; }
};

std::vector<double> datavector(const DenseFac& f, const Data& D, int t) {
  std::vector<double> d;
  d.push_back(D.at(f.ychn, t));
  for (const Col& c : f.str) d.push_back(c.ch > 0 ? D.at(static_cast<int>(c.ch), t - static_cast<int>(c.delay)) : c.delay);
  return d;
}

struct Prediction {
  double ll, e, zeta;
};

// Student-t predictive log-density with dfm + 2 degrees of freedom.
Prediction predict(const DenseFac& f, const std::vector<double>& d) {
  int r = f.r(), n = r - 1;
  auto V = [&](int i, int j) { return f.V[static_cast<std::size_t>(i + j * r)]; };
  double Dy = V(0, 0), zeta = 0.0, e = d[0];
  if (n > 0) {
    Dense Vpp(static_cast<std::size_t>(n * n));
    std::vector<double> Vpy(static_cast<std::size_t>(n)), psi(d.begin() + 1, d.end());
    for (int i = 0; i < n; ++i) {
      Vpy[static_cast<std::size_t>(i)] = V(i + 1, 0);
      for (int j = 0; j < n; ++j) Vpp[static_cast<std::size_t>(i + j * n)] = V(i + 1, j + 1);
    }
    std::vector<double> theta = solve(Vpp, Vpy), z = solve(Vpp, psi);
    for (int i = 0; i < n; ++i) {
      Dy -= Vpy[static_cast<std::size_t>(i)] * theta[static_cast<std::size_t>(i)];
      zeta += psi[static_cast<std::size_t>(i)] * z[static_cast<std::size_t>(i)];
      e -= theta[static_cast<std::size_t>(i)] * psi[static_cast<std::size_t>(i)];
    }
  }
  double nu = f.nu;
  double ll = std::lgamma((nu + 3) / 2) - std::lgamma((nu + 2) / 2) - 0.5 * std::log1p(zeta) -
              0.5 * std::log(Dy) - (nu + 3) / 2 * std::log1p(e * e / ((1 + zeta) * Dy)) - HALFLNPI6;
  return {ll, e, zeta};
}

struct DenseMix {
  std::vector<DenseFac> facs;
  std::vector<std::vector<int>> coms;  // 0-based factor indices
  std::vector<double> dfcs;
  std::vector<double> comlls, comwgs, facwgs, faceps;
  double mixll = 0;
};

void densestep(DenseMix& m, const Data& D, int t, bool update) {
  std::size_t nfac = m.facs.size(), ncom = m.coms.size();
  std::vector<bool> used(nfac, false);
  for (auto& row : m.coms)
    for (int f : row) used[static_cast<std::size_t>(f)] = true;
  std::vector<Prediction> p(nfac);
  std::vector<std::vector<double>> d(nfac);
  for (std::size_t f = 0; f < nfac; ++f)
    if (used[f]) {
      d[f] = datavector(m.facs[f], D, t);
      p[f] = predict(m.facs[f], d[f]);
    }
  double S = 0;
  for (double x : m.dfcs) S += x;
  m.comlls.assign(ncom, 0);
  for (std::size_t c = 0; c < ncom; ++c) {
    double s = 0;
    for (int f : m.coms[c]) s += p[static_cast<std::size_t>(f)].ll;
    m.comlls[c] = s + std::log(m.dfcs[c]) - std::log(S);
  }
  double E = NEGINF;
  for (double x : m.comlls) E = std::max(E, x);
  double sum = 0;
  for (double x : m.comlls) sum += std::exp(x - E);
  m.mixll = E + std::log(sum);
  m.comwgs.assign(ncom, 0);
  for (std::size_t c = 0; c < ncom; ++c) m.comwgs[c] = std::exp(m.comlls[c] - m.mixll);
  for (std::size_t f = 0; f < nfac; ++f) {
    if (!used[f]) continue;
    double w = 0;
    for (std::size_t c = 0; c < ncom; ++c) {
      bool in = false;
      for (int g : m.coms[c]) in = in || g == static_cast<int>(f);
      if (in) w += m.comwgs[c];
    }
    m.facwgs[f] = w;
  }
  if (!update) return;
  for (std::size_t f = 0; f < nfac; ++f) {
    if (!used[f]) continue;
    DenseFac& F = m.facs[f];
    double w = m.facwgs[f];
    int r = F.r();
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < r; ++j)
        F.V[static_cast<std::size_t>(i + j * r)] += w * d[f][static_cast<std::size_t>(i)] * d[f][static_cast<std::size_t>(j)];
    F.nu += w;
    m.faceps[f] = std::sqrt(w / (1 + w * p[f].zeta)) * p[f].e;
  }
  for (std::size_t c = 0; c < ncom; ++c) m.dfcs[c] += m.comwgs[c];
}

// ------------------------------------------------------------------ records

Array strarray(const std::vector<Col>& s) {
  Array a(mxCreateDoubleMatrix(s.empty() ? 0 : 2, s.size(), mxREAL));
  for (std::size_t k = 0; k < s.size(); ++k) {
    mxGetPr(a.get())[2 * k] = s[k].ch;
    mxGetPr(a.get())[2 * k + 1] = s[k].delay;
  }
  return a;
}

const mxArray* st(const mxArray* mix, const dyad::Field& k) {
  return dyad::field(dyad::field(mix, dyad::MIX_STATES), k);
}
mxArray* facof(const mxArray* mix, std::size_t f) {
  return mxGetCell(mxGetFieldByNumber(mix, 0, dyad::MIX_FACS.pos), f);
}

// The host record of a dense mixture, built by blendbuild, with each
// factor's LD and dfm set from the dense statistics (LD from ld).
Array hostmix(const DenseMix& m, const std::vector<std::vector<double>>& lds) {
  Array cell(mxCreateCellMatrix(1, m.facs.size()));
  for (std::size_t f = 0; f < m.facs.size(); ++f) {
    Array y = scalar(m.facs[f].ychn), s = strarray(m.facs[f].str);
    Outcome o = run("termcreate", 1, {y.get(), s.get()});
    EXPECT_CLEAN(o);
    mxArray* F = dyad::deepcopy(o[0]).release();
    std::copy(lds[f].begin(), lds[f].end(), mxGetPr(mxGetField(F, 0, "LD")));
    mxGetPr(mxGetField(F, 0, "dfm"))[0] = m.facs[f].nu;
    mxSetCell(cell.get(), f, F);
  }
  std::size_t ncom = m.coms.size(), nf = m.coms[0].size();
  Array coms(mxCreateDoubleMatrix(ncom, nf, mxREAL)), dfcs(mxCreateDoubleMatrix(1, ncom, mxREAL));
  for (std::size_t c = 0; c < ncom; ++c) {
    mxGetPr(dfcs.get())[c] = m.dfcs[c];
    for (std::size_t j = 0; j < nf; ++j) mxGetPr(coms.get())[c + j * ncom] = m.coms[c][j] + 1;
  }
  Outcome o = run("blendbuild", 1, {cell.get(), coms.get(), dfcs.get()});
  EXPECT_CLEAN(o);
  return Array(dyad::deepcopy(o[0]).release());
}

double rowat(const mxArray* a, std::size_t i) { return mxGetPr(a)[i]; }

void expectnear(double got, double want, const char* what) {
  EXPECT_LE(std::abs(got - want), 1e-10 * std::max(1.0, std::abs(want))) << what << ": " << got << " vs " << want;
}

struct Globals {
  Data D;
  explicit Globals(std::mt19937& g) {
    std::normal_distribution<double> n(0.0, 1.0);
    D.x.resize(4 * 30);
    for (double& v : D.x) v = n(g);
    Array data(mxCreateDoubleMatrix(4, 30, mxREAL));
    std::copy(D.x.begin(), D.x.end(), mxGetPr(data.get()));
    Array t = scalar(3);
    dyadhost::setglobal("DATA", data.get());
    dyadhost::setglobal("TIME", t.get());
  }
  ~Globals() { dyadhost::clearglobals(); }
};

Outcome step(const mxArray* mix, int status, int first, int count = 1) {
  Array s = scalar(status), f = scalar(first), c = scalar(count);
  return run("mixupdtstep", 1, {mix, s.get(), f.get(), c.get()});
}

}  // namespace

TEST(Mixupdt, MatchesDenseStepOnRandomMixtures) {
  std::mt19937 g(2024);
  Globals G(g);
  std::uniform_int_distribution<int> pick(0, 1000);
  int shared = 0;
  for (int trial = 0; trial < 40; ++trial) {
    DenseMix m;
    int ncom = 1 + trial % 5, nf = 1 + (trial / 5) % 3;
    std::vector<std::vector<int>> pool(static_cast<std::size_t>(nf));
    std::vector<std::vector<double>> lds;
    for (int ch = 1; ch <= nf; ++ch) {
      int p = 1 + pick(g) % 3;
      for (int q = 0; q < p; ++q) {
        DenseFac F;
        F.ychn = ch;
        int ncols = pick(g) % 4;
        for (int k = 0; k < ncols; ++k) F.str.push_back(newregressor(F.str, g));
        std::vector<double> ld = randomld(F.r(), g);
        F.V = ldexpand(ld.data(), F.r());
        F.nu = 2.0 + pick(g) % 9;
        pool[static_cast<std::size_t>(ch - 1)].push_back(static_cast<int>(m.facs.size()));
        m.facs.push_back(F);
        lds.push_back(ld);
      }
    }
    for (int c = 0; c < ncom; ++c) {
      std::vector<int> row;
      for (int ch = 0; ch < nf; ++ch) {
        auto& pl = pool[static_cast<std::size_t>(ch)];
        row.push_back(pl[static_cast<std::size_t>(pick(g)) % pl.size()]);
      }
      m.coms.push_back(row);
      m.dfcs.push_back(0.5 + pick(g) / 100.0);
    }
    m.facwgs.assign(m.facs.size(), 0);
    m.faceps.assign(m.facs.size(), 0);
    for (int c = 1; c < ncom; ++c)
      for (int f : m.coms[static_cast<std::size_t>(c)])
        for (int h : m.coms[0]) shared += f == h;
    Array mix = hostmix(m, lds);
    for (int t = 3; t <= 5; ++t) {
      densestep(m, G.D, t, true);
      Outcome o = step(mix.get(), 0, t);
      EXPECT_CLEAN(o);
      mix.reset(dyad::deepcopy(o[0]).release());
      for (int c = 0; c < ncom; ++c) {
        expectnear(rowat(st(mix.get(), dyad::ST_COMLLS), static_cast<std::size_t>(c)), m.comlls[static_cast<std::size_t>(c)], "comlls");
        expectnear(rowat(st(mix.get(), dyad::ST_COMWGS), static_cast<std::size_t>(c)), m.comwgs[static_cast<std::size_t>(c)], "comwgs");
        expectnear(rowat(mxGetFieldByNumber(mix.get(), 0, dyad::MIX_DFCS.pos), static_cast<std::size_t>(c)), m.dfcs[static_cast<std::size_t>(c)], "dfcs");
      }
      expectnear(mxGetScalar(st(mix.get(), dyad::ST_MIXLL)), m.mixll, "mixll");
      for (std::size_t f = 0; f < m.facs.size(); ++f) {
        expectnear(rowat(st(mix.get(), dyad::ST_FACWGS), f), m.facwgs[f], "facwgs");
        expectnear(rowat(st(mix.get(), dyad::ST_FACEPS), f), m.faceps[f], "faceps");
        const mxArray* F = facof(mix.get(), f);
        expectnear(mxGetScalar(mxGetField(F, 0, "dfm")), m.facs[f].nu, "dfm");
        EXPECT_LT(maxrel(ldexpand(mxGetPr(mxGetField(F, 0, "LD")), m.facs[f].r()), m.facs[f].V), 1e-10);
      }
    }
  }
  EXPECT_GT(shared, 0);  // the random mixtures did share factors
}

namespace {

// Two factors for channel 1 (regressor: channel 2 at delay 1), Facs
// {A, B, U}: U is named by no component.
Array twocomponents(std::vector<double> dfcs, std::vector<double> coms = {1, 2}) {
  Array y = scalar(1), s = mat(2, 1, {2, 1}), e = empty();
  Outcome a = run("termcreate", 1, {y.get(), s.get()});
  Outcome u = run("termcreate", 1, {y.get(), e.get()});
  Array cell(mxCreateCellMatrix(1, 3));
  mxSetCell(cell.get(), 0, dyad::deepcopy(a[0]).release());
  mxSetCell(cell.get(), 1, dyad::deepcopy(a[0]).release());
  mxSetCell(cell.get(), 2, dyad::deepcopy(u[0]).release());
  // Factor B differs from A in its noise statistics.
  mxGetPr(mxGetField(mxGetCell(cell.get(), 1), 0, "LD"))[0] = 5.0;
  std::size_t ncom = dfcs.size();
  Array c(mxCreateDoubleMatrix(ncom, coms.size() / ncom, mxREAL)), d(mxCreateDoubleMatrix(1, ncom, mxREAL));
  std::copy(coms.begin(), coms.end(), mxGetPr(c.get()));
  std::fill(mxGetPr(d.get()), mxGetPr(d.get()) + ncom, 1.0);
  Outcome o = run("blendbuild", 1, {cell.get(), c.get(), d.get()});
  EXPECT_CLEAN(o);
  // The counts asked for are set afterwards, as a user may edit a record:
  // blendbuild itself refuses counts that are not positive.
  Array m(dyad::deepcopy(o[0]).release());
  std::copy(dfcs.begin(), dfcs.end(), mxGetPr(mxGetField(m.get(), 0, "dfcs")));
  return m;
}

}  // namespace

TEST(Mixupdt, OneComponent) {
  std::mt19937 g(1);
  Globals G(g);
  Array mix = twocomponents({3}, {1});
  Outcome o = step(mix.get(), 0, 3, 4);
  EXPECT_CLEAN(o);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_COMWGS), 0), 1.0);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_COMLLS), 0), mxGetScalar(st(o[0], dyad::ST_MIXLL)));
  EXPECT_EQ(rowat(st(o[0], dyad::ST_FACWGS), 0), 1.0);
  EXPECT_EQ(mxGetScalar(mxGetFieldByNumber(o[0], 0, dyad::MIX_DFCS.pos)), 7.0);
  EXPECT_EQ(mxGetScalar(mxGetField(facof(o[0], 0), 0, "dfm")), 5.0);
}

TEST(Mixupdt, StatusOtherThanZeroOnlyPredicts) {
  std::mt19937 g(2);
  Globals G(g);
  Array mix = twocomponents({1, 2});
  Outcome full = step(mix.get(), 0, 4);
  Outcome pred = step(mix.get(), 1, 4);
  EXPECT_CLEAN(pred);
  for (const dyad::Field& k : {dyad::ST_COMLLS, dyad::ST_MIXLL, dyad::ST_COMWGS, dyad::ST_FACWGS})
    EXPECT_EQ(dyadhost::serialise(st(pred[0], k)), dyadhost::serialise(st(full[0], k)));
  for (int k : {dyad::MIX_FACS.pos, dyad::MIX_DFCS.pos})
    EXPECT_EQ(dyadhost::serialise(mxGetFieldByNumber(pred[0], 0, k)),
              dyadhost::serialise(mxGetFieldByNumber(mix.get(), 0, k)));
  EXPECT_EQ(dyadhost::serialise(st(pred[0], dyad::ST_FACEPS)), dyadhost::serialise(st(mix.get(), dyad::ST_FACEPS)));
  EXPECT_NE(dyadhost::serialise(mxGetFieldByNumber(full[0], 0, dyad::MIX_FACS.pos)),
            dyadhost::serialise(mxGetFieldByNumber(mix.get(), 0, dyad::MIX_FACS.pos)));
}

TEST(Mixupdt, SharedUnusedAndEqualComponents) {
  std::mt19937 g(3);
  Globals G(g);
  // Components {A, A} and {A, B}... on one channel a component has one
  // factor, so sharing is two rows naming factor 1.
  Array mix = twocomponents({2, 2}, {1, 1});
  mxArray* stt = mxGetFieldByNumber(mix.get(), 0, dyad::MIX_STATES.pos);
  mxGetPr(mxGetFieldByNumber(stt, 0, dyad::ST_FACWGS.pos))[2] = 7;
  mxGetPr(mxGetFieldByNumber(stt, 0, dyad::ST_FACEPS.pos))[2] = 8;
  mxGetPr(mxGetFieldByNumber(stt, 0, dyad::ST_FACWGS.pos))[1] = 9;
  Array unused(dyad::deepcopy(facof(mix.get(), 2)).release());
  Outcome o = step(mix.get(), 0, 5);
  EXPECT_CLEAN(o);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_COMWGS), 0), 0.5);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_COMWGS), 1), 0.5);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_FACWGS), 0), 1.0);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_FACWGS), 1), 9.0);  // factor 2 not used here
  EXPECT_EQ(rowat(st(o[0], dyad::ST_FACWGS), 2), 7.0);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_FACEPS), 2), 8.0);
  EXPECT_EQ(dyadhost::serialise(facof(o[0], 2)), dyadhost::serialise(unused.get()));
}

TEST(Mixupdt, ZeroCountAndFarTails) {
  std::mt19937 g(4);
  Globals G(g);
  // A component with dfcs 0 gets comlls -Inf and weight 0.
  Array mix = twocomponents({0, 1});
  Outcome o = step(mix.get(), 0, 3);
  EXPECT_CLEAN(o);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_COMLLS), 0), NEGINF);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_COMWGS), 0), 0.0);
  EXPECT_EQ(rowat(st(o[0], dyad::ST_COMWGS), 1), 1.0);
  // Every comlls below -1e60 (huge degrees of freedom and a far record):
  // the weights are taken from the largest comlls and stay proper.
  Array far = twocomponents({1, 1});
  for (std::size_t f = 0; f < 2; ++f) {
    mxArray* F = facof(far.get(), f);
    mxGetPr(mxGetField(F, 0, "dfm"))[0] = 1e65;
    mxGetPr(mxGetField(F, 0, "LD"))[0] = 1e-3 * (1 + f);
  }
  Outcome of = step(far.get(), 0, 3);
  EXPECT_CLEAN(of);
  double c0 = rowat(st(of[0], dyad::ST_COMLLS), 0), c1 = rowat(st(of[0], dyad::ST_COMLLS), 1);
  EXPECT_LT(std::max(c0, c1), -1e60);
  double w0 = rowat(st(of[0], dyad::ST_COMWGS), 0), w1 = rowat(st(of[0], dyad::ST_COMWGS), 1);
  EXPECT_EQ(w0 + w1, 1.0);
  EXPECT_EQ(c0 > c1 ? w0 : w1, 1.0);
  // No component with any mass: a clear refusal.
  Array none = twocomponents({0, 0});
  const char* noweights =
      "component weights cannot be computed: a component log-density is NaN or none is finite";
  EXPECT_FAILS_WITH(step(none.get(), 0, 3), noweights);
}

TEST(Mixupdt, NaNWeightsAreRefusedBeforeAnyWeightOrFactorChanges) {
  std::mt19937 g(7);
  Globals G(g);
  // A negative count (accepted by blendbuild) gives a NaN log-density.
  Array mix = twocomponents({-1, 2});
  dyad::ArrayPtr m = dyad::deepcopy(mix.get());
  dyad::dataglobals();
  dyad::itime = 4;
  std::string msg;
  try {
    dyad::mixupdt(m.get(), 0);
  } catch (const dyad::Error& e) {
    msg = e.what();
  }
  dyad::datafinish();
  EXPECT_EQ(msg, "component weights cannot be computed: a component log-density is NaN or none is finite");
  for (int k : {dyad::MIX_FACS.pos, dyad::MIX_DFCS.pos})
    EXPECT_EQ(dyadhost::serialise(mxGetFieldByNumber(m.get(), 0, k)),
              dyadhost::serialise(mxGetFieldByNumber(mix.get(), 0, k)));
  EXPECT_EQ(dyadhost::serialise(st(m.get(), dyad::ST_COMWGS)), dyadhost::serialise(st(mix.get(), dyad::ST_COMWGS)));
  EXPECT_FAILS_WITH(step(mix.get(), 0, 5),
                    "component weights cannot be computed: a component log-density is NaN or none is finite");
}

TEST(Mixupdt, Refusals) {
  std::mt19937 g(5);
  Globals G(g);
  Array mix = twocomponents({1, 1});
  Array many(dyad::deepcopy(mix.get()).release());
  mxArray* stt = mxGetFieldByNumber(many.get(), 0, dyad::MIX_STATES.pos);
  mxDestroyArray(mxGetFieldByNumber(stt, 0, dyad::ST_FACS.pos));
  mxArray* f500 = mxCreateDoubleMatrix(1, 500, mxREAL);
  for (int i = 0; i < 500; ++i) mxGetPr(f500)[i] = i + 1;
  mxSetFieldByNumber(stt, 0, dyad::ST_FACS.pos, f500);
  Array badcoms(dyad::deepcopy(mix.get()).release());
  mxGetPr(mxGetFieldByNumber(badcoms.get(), 0, dyad::MIX_COMS.pos))[1] = 3;
  Array smallwork(dyad::deepcopy(mix.get()).release());
  stt = mxGetFieldByNumber(smallwork.get(), 0, dyad::MIX_STATES.pos);
  mxDestroyArray(mxGetFieldByNumber(stt, 0, dyad::ST_WORKSPACE.pos));
  mxSetFieldByNumber(stt, 0, dyad::ST_WORKSPACE.pos, mxCreateDoubleMatrix(1, 1, mxREAL));
  Array badmap(dyad::deepcopy(mix.get()).release());
  stt = mxGetFieldByNumber(badmap.get(), 0, dyad::MIX_STATES.pos);
  mxGetPr(mxGetCell(mxGetFieldByNumber(stt, 0, dyad::ST_MAPPING.pos), 0))[0] = 3;
  Array num = scalar(1);
  EXPECT_FAILS_WITH(step(many.get(), 0, 3), "Runtime error in mixupdt, MAXFAC exceeded, see mexlib.\n");
  EXPECT_FAILS_WITH(step(badcoms.get(), 0, 3), "invalid mixture: coms names a factor that is not used");
  EXPECT_FAILS_WITH(step(smallwork.get(), 0, 3),
                    "invalid mixture: states.workspace is smaller than a factor's LD");
  EXPECT_FAILS_WITH(step(badmap.get(), 0, 3),
                    "invalid mixture: states.mapping names a component outside coms");
  EXPECT_FAILS_WITH(step(num.get(), 0, 3), "invalid mixture: a factor-based estimator mixture is expected");
  // A record reaching outside DATA: the data source's own message.
  Outcome o = step(mix.get(), 0, 31);
  EXPECT_FALSE(o.r.ok);
  EXPECT_EQ(o.r.leakedArrays, 0);
  EXPECT_EQ(o.r.leakedBlocks, 0);
}

TEST(Mixupdt, AllocatesNothingPerRecord) {
  std::mt19937 g(6);
  Globals G(g);
  Array mix = twocomponents({1, 2});
  dyad::ArrayPtr m = dyad::deepcopy(mix.get());
  dyad::dataglobals();
  dyad::itime = 3;
  dyad::mixupdt(m.get(), 0);  // first call: nothing left to set up afterwards
  long before = dyadhost::allocations();
  for (int t = 3; t <= 30; ++t) {
    dyad::itime = t;
    dyad::mixupdt(m.get(), 0);
  }
  EXPECT_EQ(dyadhost::allocations(), before);
  dyad::datafinish();
}

TEST(Mixupdt, RunOnTheResolvedStepEqualsStepByStepBitForBit) {
  // An estimation run resolves the mixture once and steps every record on
  // interleaved reductions; the single step assembles each vector as it
  // goes. Factors of many sizes (no regressors, the small sizes with their
  // own kernels, 9 and 10 rows, where the prediction's product of eight
  // entries ends, 14), constants among the regressors, a shared factor,
  // dfm below and above 22. Then a factor made indefinite: both refuse the
  // same record with the same message after the same warnings.
  std::mt19937 g(77);
  Globals G(g);
  std::uniform_int_distribution<int> pick(0, 1000);
  DenseMix m;
  std::vector<std::vector<double>> lds;
  const int sizes[] = {1, 2, 6, 6, 9, 10, 14, 3};
  const int ychn[] = {1, 2, 3, 1, 2, 1, 2, 3};  // every component models channels 1 to 3
  for (int k = 0; k < 8; ++k) {
    DenseFac F;
    F.ychn = ychn[k];
    for (int j = 1; j < sizes[k]; ++j) F.str.push_back(newregressor(F.str, g));
    std::vector<double> ld = randomld(F.r(), g);
    F.V = ldexpand(ld.data(), F.r());
    F.nu = k % 2 ? 40.0 : 3.0;
    m.facs.push_back(F);
    lds.push_back(ld);
  }
  m.coms = {{0, 1, 2}, {3, 4, 2}, {5, 6, 7}};
  m.dfcs = {1.0, 2.0, 0.5};
  m.facwgs.assign(m.facs.size(), 0);
  m.faceps.assign(m.facs.size(), 0);
  Array one = scalar(1), last = scalar(30);
  for (bool indefinite : {false, true}) {
    if (indefinite) lds[7][8] = -3.0;  // the last row of the 3 x 3 factor
    Array mix = hostmix(m, lds);
    dyadhost::clearlog();
    Outcome whole = run("blendlearn", 1, {mix.get(), one.get(), last.get()});
    std::vector<std::string> warned = dyadhost::warnings();
    dyadhost::clearlog();
    Outcome steps = step(mix.get(), 0, 3, 28);  // maxtd is 2
    EXPECT_EQ(dyadhost::warnings(), warned);
    if (indefinite) {
      EXPECT_FALSE(whole.r.ok);
      EXPECT_FALSE(warned.empty());
      EXPECT_EQ(whole.r.message, steps.r.message);
      continue;
    }
    EXPECT_CLEAN(whole);
    EXPECT_CLEAN(steps);
    for (int k : {dyad::MIX_FACS.pos, dyad::MIX_DFCS.pos})
      EXPECT_EQ(dyadhost::serialise(mxGetFieldByNumber(whole[0], 0, k)),
                dyadhost::serialise(mxGetFieldByNumber(steps[0], 0, k)));
    EXPECT_NE(dyadhost::serialise(mxGetFieldByNumber(whole[0], 0, dyad::MIX_FACS.pos)),
              dyadhost::serialise(mxGetFieldByNumber(mix.get(), 0, dyad::MIX_FACS.pos)));
  }
}

TEST(Mixupdt, FactorsOfOneChannelAndStructureShareTheirDataVector) {
  // A run fills one data vector for factors of the same channel and
  // structure. Beside two such factors: one of the same structure on
  // another channel, one of the same channel whose structure differs only
  // in a delay, one whose differs only in a channel, and one with no
  // regressors on each side. Each must still read its own vector: the run
  // equals the single steps bit for bit.
  std::mt19937 g(78);
  Globals G(g);
  DenseMix m;
  std::vector<std::vector<double>> lds;
  const std::vector<Col> S = {{1, 1}, {2, 1}, {0, 1}, {3, 2}};
  std::vector<Col> delay = S, channel = S;
  delay[3].delay = 1;
  channel[1].ch = 3;
  struct Shape { int ychn; std::vector<Col> str; };
  const std::vector<Shape> shapes = {{1, S}, {1, S}, {2, S}, {1, delay}, {1, channel}, {2, {}}, {2, {}}};
  for (const Shape& s : shapes) {
    DenseFac F;
    F.ychn = s.ychn;
    F.str = s.str;
    std::vector<double> ld = randomld(F.r(), g);
    F.V = ldexpand(ld.data(), F.r());
    F.nu = 30.0;
    m.facs.push_back(F);
    lds.push_back(ld);
  }
  m.coms = {{0, 2}, {1, 5}, {3, 6}, {4, 2}};  // each models channels 1 and 2
  m.dfcs = {1.0, 2.0, 0.5, 1.5};
  m.facwgs.assign(m.facs.size(), 0);
  m.faceps.assign(m.facs.size(), 0);
  Array mix = hostmix(m, lds);
  Array one = scalar(1), last = scalar(30);
  Outcome whole = run("blendlearn", 1, {mix.get(), one.get(), last.get()});
  Outcome steps = step(mix.get(), 0, 3, 28);  // maxtd is 2
  EXPECT_CLEAN(whole);
  EXPECT_CLEAN(steps);
  for (int k : {dyad::MIX_FACS.pos, dyad::MIX_DFCS.pos})
    EXPECT_EQ(dyadhost::serialise(mxGetFieldByNumber(whole[0], 0, k)),
              dyadhost::serialise(mxGetFieldByNumber(steps[0], 0, k)));
}

TEST(Mixupdt, FactorUpdatesAreThePlainUpdateBitForBit) {
  // Whatever order and layout the step's reductions work in, each factor
  // ends where the plain update (ldupdtvec) of its LD by its data vector and
  // its weight ends, to the last bit, and its faceps is that update's
  // result: sizes with their own kernels and the general ones, a constant
  // among the regressors, over several records of a run.
  std::mt19937 g(79);
  Globals G(g);
  DenseMix m;
  std::vector<std::vector<double>> lds;
  const int sizes[] = {2, 3, 6, 6, 8, 9, 14, 5};
  const int ychn[] = {1, 2, 3, 1, 2, 3, 1, 2};
  for (int k = 0; k < 8; ++k) {
    DenseFac F;
    F.ychn = ychn[k];
    if (k == 1) F.str.push_back(Col{0.0, 2.5});  // a constant regressor
    while (F.r() < sizes[k]) F.str.push_back(newregressor(F.str, g));
    std::vector<double> ld = randomld(F.r(), g);
    F.V = ldexpand(ld.data(), F.r());
    F.nu = 3.0 + k;
    m.facs.push_back(F);
    lds.push_back(ld);
  }
  m.coms = {{0, 1, 2}, {3, 4, 5}, {6, 7, 2}};
  m.dfcs = {1.0, 2.0, 0.5};
  m.facwgs.assign(m.facs.size(), 0);
  m.faceps.assign(m.facs.size(), 0);
  Array mix = hostmix(m, lds);
  for (int t = 3; t <= 12; ++t) {
    Outcome o = step(mix.get(), 0, t, 1);
    EXPECT_CLEAN(o);
    for (std::size_t f = 0; f < m.facs.size(); ++f) {
      const int r = m.facs[f].r();
      const double w = rowat(st(o[0], dyad::ST_FACWGS), f);
      std::vector<double> want = lds[f], d = datavector(m.facs[f], G.D, t);
      const double err = dyad::ldupdtvec(want.data(), d.data(), w, r);
      const double* got = mxGetPr(mxGetField(facof(o[0], f), 0, "LD"));
      EXPECT_EQ(std::memcmp(got, want.data(), want.size() * sizeof(double)), 0) << "factor " << f << " t " << t;
      const double eps = rowat(st(o[0], dyad::ST_FACEPS), f);
      EXPECT_EQ(std::memcmp(&eps, &err, sizeof err), 0) << "factor " << f << " t " << t;
      lds[f].assign(got, got + want.size());
    }
    mix.reset(dyad::deepcopy(o[0]).release());
  }
}
