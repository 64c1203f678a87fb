// The copy-on-write result builder (mex/shared.h) and the mixture write set
// (mex/estimaterecords.h) on the own host: the write set is exactly what the
// estimation step, the run totals, forgetting and flattening write; a
// rollback gives the numbers back and sees shared storage.
#include <map>
#include <set>
#include <string>

#include "libsupport.h"
#include "mex/shared.h"
#include "mex/estimaterecords.h"

namespace {

using dt::Array;

// Every real double array of a record, by its path.
void leaves(const mxArray* a, const std::string& path, std::map<std::string, const mxArray*>& out) {
  // An unset cell or field comes back as null and is skipped, so a path enters the map only for an
  // array that exists.
  if (!a) return;
  if (mxIsStruct(a)) {
    // Fields are read from element 0, so further elements of a structure array would not appear in
    // the map.
    for (int k = 0; k < mxGetNumberOfFields(a); ++k)
      leaves(mxGetFieldByNumber(a, 0, k), path + "." + mxGetFieldNameByNumber(a, k), out);
  } else if (mxIsCell(a)) {
    // The path counts cells from 1 while mxGetCell counts from 0: index 0 gives "{1}". The strings
    // in writeset() rely on this form.
    for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i)
      leaves(mxGetCell(a, i), path + "{" + std::to_string(i + 1) + "}", out);
  } else if (dyad::isrealdouble(a)) {
    // The map borrows the pointer. Once the leaf is replaced in its record, the old entry is good
    // for comparing addresses, not for reading.
    out[path] = a;
  }
}

// Three components of two factors each (factors 1 to 6) and two factors
// no component names (7 and 8), made by the commands.
Array mixture() {
  Array s1 = dt::mat(2, 3, {1, 2, 0, 1, 1, 1}), s2 = dt::mat(2, 2, {1, 0, 0, 1});
  Array cell(mxCreateCellMatrix(1, 8));
  for (std::size_t i = 0; i < 8; ++i) {
    // Factors 1, 3, 5 and 7 get s1, the even ones s2, so every row of coms below pairs one of
    // each. The duplicates leave s1 and s2 whole for the next pass.
    Array f = i % 2 == 0 ? dt::fac(1, Array(mxDuplicateArray(s1.get())))
                         : dt::fac(2, Array(mxDuplicateArray(s2.get())));
    mxSetCell(cell.get(), i, f.release());
  }
  // dt::mat takes its values row by row, so the components are the rows (1, 2), (3, 4) and (5, 6).
  Array coms = dt::mat(3, 2, {1, 2, 3, 4, 5, 6}), dfcs = dt::mat(1, 3, {1, 2, 3});
  dt::Outcome o = dt::run("blendbuild", 1, {cell.get(), coms.get(), dfcs.get()});
  EXPECT_CLEAN(o);
  return Array(dyad::deepcopy(o[0]).release());
}

// The expected paths, spelled by hand in the form leaves() produces. A leaf that the library
// starts or stops writing has to be added or removed here too.
std::set<std::string> writeset() {
  std::set<std::string> w = {".dfcs",          ".states.comlls", ".states.mixll",
                             ".states.comwgs", ".states.facwgs", ".states.faceps"};
  // The loop stops at 6 because no component names factors 7 and 8, so their LD and dfm must stay
  // shared.
  for (int f = 1; f <= 6; ++f) {
    w.insert(".Facs{" + std::to_string(f) + "}.LD");
    w.insert(".Facs{" + std::to_string(f) + "}.dfm");
  }
  return w;
}

// Sets DATA and TIME for one scope. The destructor clears them even when a failed ASSERT leaves
// the test early, so later tests do not inherit them.
struct Globals {
  Globals() {
    Array data(mxCreateDoubleMatrix(2, 60, mxREAL));
    double* p = mxGetPr(data.get());
    // Storage is by column: i = 0 and 1 fill the first of the 60 columns, i = 118 and 119 the
    // last. The formula gives the same data on every run.
    for (int i = 0; i < 120; ++i) p[i] = std::sin(0.7 * i) + 0.1 * (i % 7);
    Array t = dt::scalar(5);
    dyadhost::setglobal("DATA", data.get());
    dyadhost::setglobal("TIME", t.get());
  }
  ~Globals() { dyadhost::clearglobals(); }
};

}  // namespace

TEST(Shared, OwnwritesReplacesExactlyTheWriteSet) {
  Array mix = mixture();
  dyad::ArrayPtr own = dyad::sharedcopy(mix.get());
  std::map<std::string, const mxArray*> before, after;
  leaves(own.get(), "", before);
  std::map<std::string, std::string> values;
  for (const auto& [path, a] : before) values[path] = dyadhost::serialise(a);
  dyad::MixtureRecord(own.get()).own(dyad::writes::ALL);
  leaves(own.get(), "", after);
  const std::set<std::string> w = writeset();
  ASSERT_EQ(before.size(), after.size());
  for (const auto& [path, a] : after) {
    ASSERT_TRUE(before.count(path)) << path;
    EXPECT_EQ(dyadhost::serialise(a), values[path]) << path;
    EXPECT_EQ(a != before[path], w.count(path) == 1) << path;
  }
  for (const std::string& path : w) EXPECT_TRUE(after.count(path)) << path;
  // Parts on their own: only what they name.
  dyad::ArrayPtr own2 = dyad::sharedcopy(mix.get());
  std::map<std::string, const mxArray*> b2, a2;
  leaves(own2.get(), "", b2);
  dyad::MixtureRecord(own2.get()).own(dyad::writes::COUNTS);
  leaves(own2.get(), "", a2);
  for (const auto& [path, a] : a2) EXPECT_EQ(a != b2[path], path == ".dfcs") << path;
}

TEST(Shared, WritersWriteOnlyTheWriteSet) {
  Globals G;
  Array mix = mixture();
  Array alt = mixture();
  dyad::ArrayPtr own = dyad::sharedcopy(mix.get());
  dyad::MixtureRecord rec(own.get());
  rec.own(dyad::writes::ALL);
  std::map<std::string, const mxArray*> all;
  leaves(own.get(), "", all);
  const std::set<std::string> w = writeset();
  std::map<std::string, std::string> kept;
  for (const auto& [path, a] : all)
    if (!w.count(path)) kept[path] = dyadhost::serialise(a);
  std::string dfcs0 = dyadhost::serialise(dyad::field(own.get(), dyad::MIX_DFCS));
  // Every writer of a mixture: a run with forgetting toward an alternative,
  // one step of prediction only, forgetting and flattening.
  Array frg = dt::scalar(0.9), ndat = dt::scalar(40);
  EXPECT_EQ(dt::errorof([&] { dyad::mixestimate(rec, dyad::forgetting(frg.get()), ndat.get(), alt.get()); }), "");
  EXPECT_EQ(dt::errorof([&] {
              dyad::dataglobals();
              dyad::RunSpec run;
              run.status = 1;
              dyad::mixeststep(rec, run);
            }),
            "");
  EXPECT_EQ(dt::errorof([&] { dyad::mixfade(rec, 0.8, 0.7, alt.get()); }), "");
  double lambda = 0.9, mu = 0.9;
  EXPECT_EQ(dt::errorof([&] { dyad::mixwiden(rec, &lambda, &mu, nullptr); }), "");
  std::map<std::string, const mxArray*> now;
  leaves(own.get(), "", now);
  for (const auto& [path, s] : kept) EXPECT_EQ(dyadhost::serialise(now[path]), s) << path;
  EXPECT_NE(dyadhost::serialise(dyad::field(own.get(), dyad::MIX_DFCS)), dfcs0);
}

TEST(Shared, RollbackRestoresUnlessCommitted) {
  Array a = dt::mat(1, 3, {1, 2, 3}), b = dt::mat(2, 2, {4, 5, 6, 7}), c = dt::empty();
  const std::string sa = dyadhost::serialise(a.get()), sb = dyadhost::serialise(b.get());
  {
    dyad::Rollback rb;
    rb.keep(a.get());
    rb.keep(b.get());
    rb.keep(c.get());
    rb.keep(nullptr);
    Array s = dt::str("x");
    rb.keep(s.get());  // not numbers: ignored
    // Both arrays are changed in place; with no commit, the end of the scope must bring back the 1
    // and the 4.
    for (double* p : {mxGetPr(a.get()), mxGetPr(b.get())}) p[0] = -1;
    EXPECT_FALSE(rb.overlapping());
  }
  EXPECT_EQ(dyadhost::serialise(a.get()), sa);
  EXPECT_EQ(dyadhost::serialise(b.get()), sb);
  {
    dyad::Rollback rb;
    rb.keep(a.get());
    mxGetPr(a.get())[1] = 9;
    // After commit the destructor leaves the array alone, so the 9 stays where the 2 was.
    rb.commit();
  }
  EXPECT_EQ(mxGetPr(a.get())[1], 9);
}

TEST(Shared, RollbackSeesSharedStorage) {
  Array a = dt::mat(1, 3, {1, 2, 3}), b = dt::mat(1, 2, {4, 5});
  // Declared after a and b, so it is destroyed before them and its rollback still finds their
  // storage.
  dyad::Rollback rb;
  rb.keep(a.get());
  rb.keep(b.get());
  EXPECT_FALSE(rb.overlapping());
  rb.keep(a.get());
  EXPECT_TRUE(rb.overlapping());
  // touches: anywhere in a record, by storage
  const char* names[] = {"x", "y"};
  Array rec(mxCreateStructMatrix(1, 1, 2, names));
  Array cell(mxCreateCellMatrix(1, 1));
  // The duplicate has the numbers of b but its own storage, so rb, which keeps b, must not report
  // a touch.
  mxSetCell(cell.get(), 0, mxDuplicateArray(b.get()));
  mxSetField(rec.get(), 0, "y", cell.release());
  EXPECT_FALSE(rb.touches(rec.get()));
  dyad::Rollback rb2;
  // This array sits two levels down, in a cell inside a field, so touches has to walk the whole
  // record to find it.
  rb2.keep(mxGetCell(mxGetField(rec.get(), 0, "y"), 0));
  EXPECT_TRUE(rb2.touches(rec.get()));
  EXPECT_FALSE(rb2.touches(a.get()));
  EXPECT_FALSE(rb2.touches(nullptr));
}

TEST(Shared, OwnleafReplacesOnlyRealDoubleFields) {
  const char* names[] = {"x", "s", "c"};
  Array rec(mxCreateStructMatrix(1, 1, 3, names));
  mxSetField(rec.get(), 0, "x", dt::mat(2, 3, {1, 2, 3, 4, 5, 6}).release());
  mxSetField(rec.get(), 0, "s", dt::str("text").release());
  mxSetField(rec.get(), 0, "c", mxCreateCellMatrix(1, 2));
  const mxArray* x0 = mxGetField(rec.get(), 0, "x");
  // Serialised before the call because x0 is no longer the field's array afterwards; from then on
  // only its address is compared.
  const std::string sx = dyadhost::serialise(x0);
  mxArray* x = dyad::ownleaf(rec.get(), "x");
  ASSERT_NE(x, nullptr);
  EXPECT_NE(x, x0);
  EXPECT_EQ(mxGetField(rec.get(), 0, "x"), x);
  EXPECT_EQ(dyadhost::serialise(x), sx);
  const mxArray* s0 = mxGetField(rec.get(), 0, "s");
  // For a field that is not real double the result is null and the field keeps its array, as the
  // next check shows.
  EXPECT_EQ(dyad::ownleaf(rec.get(), "s"), nullptr);
  EXPECT_EQ(mxGetField(rec.get(), 0, "s"), s0);
  EXPECT_EQ(dyad::ownleaf(rec.get(), "c"), nullptr);
  EXPECT_EQ(dyad::ownleaf(rec.get(), "missing"), nullptr);
  EXPECT_EQ(dyad::ownleaf(nullptr, "x"), nullptr);
  Array m = dt::mat(1, 1, {1});
  EXPECT_EQ(dyad::ownleaf(m.get(), "x"), nullptr);
}

namespace {

// Replaces field `name` of the single structure s by v.
void replace(mxArray* s, const char* name, Array v) {
  mxDestroyArray(mxGetField(s, 0, name));
  mxSetField(s, 0, name, v.release());
}

mxArray* statesof(const Array& mix) { return mxGetField(mix.get(), 0, "states"); }

}  // namespace

TEST(MixtureReader, ViewsWriteExactlyTheWriteSet) {
  // The arrays each view may write (its non-const pointers), pooled over
  // the step's, the run's and forgetting's views, are the data of the
  // write set's arrays and nothing else.
  Array mix = mixture();
  std::map<std::string, const mxArray*> all;
  leaves(mix.get(), "", all);
  std::set<const double*> declared;
  for (const std::string& path : writeset()) declared.insert(mxGetPr(all.at(path)));
  const dyad::MixtureRecord rec(mix.get());
  const dyad::StepView s = rec.step();
  const dyad::RunView r = rec.run();
  const dyad::FadeView f = rec.fade(nullptr);
  std::set<const double*> bound = {s.dfcs,   s.comlls, s.mixll,  s.comwgs, s.facwgs, s.faceps,
                                   r.comlls, r.mixll,  r.comwgs, r.facwgs, r.faceps, f.dfcs};
  for (const dyad::FactorView& v : s.factor) bound.insert({v.LD, v.dfm});
  for (const dyad::StatsRef& v : f.factor) bound.insert({v.ld, v.dfm});
  EXPECT_EQ(bound, declared);
  EXPECT_EQ(rec.parts(dyad::MIXFAULTS).dfcs, s.dfcs);
}

TEST(MixtureReader, EachOperationTellsAFaultInItsOwnWords) {
  // One fault of the record, as the step, the run totals and forgetting
  // read it, and as forgetting reads it in the alternative ("" where the
  // operation does not read what is wrong). The mixture has 3 components,
  // 8 factors and uses factors 1 to 6.
  const std::string STEP = "invalid mixture: a factor-based estimator mixture is expected",
                    STATES = "invalid mixture: states does not match Facs and coms",
                    RUN = "invalid mixture: its states do not fit its components and factors",
                    MIX = "invalid mixture", MIXSTATES = "invalid states of a mixture",
                    ALT = "invalid alternative mixture";
  struct Case {
    const char* what;
    void (*edit)(Array&);
    std::string step, run, fade, alt;
  };
  const Case cases[] = {
      {"not a structure", [](Array& m) { m = dt::scalar(1); }, STEP, RUN, MIX, ALT},
      {"Facs not a cell", [](Array& m) { replace(m.get(), "Facs", dt::scalar(1)); }, STEP, "", MIX, ALT},
      {"dfcs shorter than coms", [](Array& m) { replace(m.get(), "dfcs", dt::mat(1, 2, {1, 2})); },
       STATES, "", MIX, ALT},
      {"states.facs not numbers", [](Array& m) { replace(statesof(m), "facs", dt::str("x")); },
       STATES, "", MIXSTATES, ""},
      {"states.facs outside Facs", [](Array& m) { replace(statesof(m), "facs", dt::mat(1, 1, {9})); },
       STATES, "", MIXSTATES, ""},
      {"comlls too short", [](Array& m) { replace(statesof(m), "comlls", dt::mat(1, 2, {0, 0})); },
       STATES, RUN, "", ""},
      // The step needs one facwgs entry per factor index up to the largest
      // used one (6), the run totals one per factor of Facs (8).
      {"facwgs of 6", [](Array& m) { replace(statesof(m), "facwgs", dt::mat(1, 6, {0, 0, 0, 0, 0, 0})); },
       "", RUN, "", ""},
      {"mixll empty", [](Array& m) { replace(statesof(m), "mixll", dt::empty()); }, STATES, RUN, "", ""},
  };
  for (const Case& c : cases) {
    Array m = mixture();
    c.edit(m);
    Array good = mixture();
    const dyad::MixtureRecord rec(m.get()), ok(good.get());
    EXPECT_EQ(dt::errorof([&] { rec.step(); }), c.step) << c.what;
    EXPECT_EQ(dt::errorof([&] { rec.run(); }), c.run) << c.what;
    EXPECT_EQ(dt::errorof([&] { rec.fade(nullptr); }), c.fade) << c.what;
    EXPECT_EQ(dt::errorof([&] { ok.fade(&rec); }), c.alt) << c.what;
  }
}
