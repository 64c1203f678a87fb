// The reader of factor records: each field's fault ends with the message
// the caller gives for it, the fields are checked in the order they are
// read, and the values read are the record's own.
#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// A record of the factor schema with the given values (null: the field is
// left out).
Array record(mxArray* y, mxArray* s, mxArray* d, mxArray* ld) {
  const char* names[] = {"ychn", "str", "dfm", "type", "LD"};
  Array r(mxCreateStructMatrix(1, 1, 5, names));
  mxSetFieldByNumber(r.get(), 0, 0, y);
  mxSetFieldByNumber(r.get(), 0, 1, s);
  mxSetFieldByNumber(r.get(), 0, 2, d);
  mxSetFieldByNumber(r.get(), 0, 3, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(r.get(), 0, 4, ld);
  return r;
}

mxArray* m(std::size_t r, std::size_t c, std::initializer_list<double> v) { return mat(r, c, v).release(); }

// A table with a text of its own for every fault.
const dyad::FactorMessages TEXTS{"NOTFACTOR", "MISSING", "TYPE", "YCHN", "STRREAL", "STRROWS",
                                 "DFM",       "LD",      "COVE", "ETH",  "CTH"};

// The message of the first fault when ychn, dfm, str and LD are read in
// that order, "" when the record reads.
std::string firstfault(const mxArray* fac) {
  try {
    dyad::FactorReader r(fac, TEXTS, 5);
    r.need({dyad::FAC_YCHN, dyad::FAC_STR, dyad::FAC_DFM, dyad::FAC_LD});
    r.ychn();
    r.dfm();
    std::size_t n = 0;
    r.str(&n);
    r.ld(n + 1);
  } catch (const dyad::Error& e) {
    return e.what();
  }
  return "";
}

TEST(FactorReader, EachFaultByTheCallersMessageInReadingOrder) {
  struct Case {
    Array rec;
    const char* want;
  };
  Array one = scalar(1);
  std::vector<Case> cases;
  cases.push_back({record(m(1, 1, {2}), m(2, 1, {1, 1}), m(1, 1, {3}), m(2, 2, {1, 0, 0, 1})), ""});
  cases.push_back({record(m(1, 1, {2}), m(0, 0, {}), m(1, 1, {3}), m(1, 1, {1})), ""});
  cases.push_back({Array(dyad::deepcopy(one.get()).release()), "NOTFACTOR"});
  cases.push_back({record(nullptr, m(0, 0, {}), m(1, 1, {3}), m(1, 1, {1})), "MISSING"});
  cases.push_back({record(m(0, 0, {}), m(0, 0, {}), m(1, 1, {3}), m(1, 1, {1})), "YCHN"});
  cases.push_back({record(m(1, 1, {2}), m(0, 0, {}), m(0, 0, {}), m(1, 1, {1})), "DFM"});
  cases.push_back({record(m(1, 1, {2}), mxCreateString("ab"), m(1, 1, {3}), m(1, 1, {1})), "STRREAL"});
  cases.push_back({record(m(1, 1, {2}), m(3, 1, {1, 1, 1}), m(1, 1, {3}), m(1, 1, {1})), "STRROWS"});
  cases.push_back({record(m(1, 1, {2}), m(2, 1, {1, 1}), m(1, 1, {3}), m(1, 1, {1})), "LD"});
  cases.push_back({record(m(1, 1, {2}), m(2, 1, {1, 1}), m(1, 1, {3}), m(2, 3, {1, 0, 0, 1, 0, 0})), "LD"});
  // Two faults: the one read first is told.
  cases.push_back({record(m(1, 1, {2}), m(3, 1, {1, 1, 1}), mxCreateString("x"), m(1, 1, {1})), "DFM"});
  cases.push_back({record(m(1, 1, {2}), m(3, 1, {1, 1, 1}), m(1, 1, {3}), mxCreateString("x")), "STRROWS"});
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(firstfault(cases[i].rec.get()), cases[i].want) << "case " << i;
}

TEST(FactorReader, ReadsTheRecordsOwnValues) {
  Array rec = record(m(1, 1, {4}), m(2, 2, {1, 2, 0, 1}), m(1, 1, {7.5}), m(3, 3, {1, 0, 0, 2, 1, 0, 3, 4, 1}));
  dyad::FactorReader r(rec.get(), TEXTS);
  EXPECT_EQ(r.ychn(), 4.0);
  double* d = r.dfm();
  EXPECT_EQ(d, mxGetPr(mxGetField(rec.get(), 0, "dfm")));  // in place
  std::size_t n = 0;
  const double* s = r.str(&n);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(s, mxGetPr(mxGetField(rec.get(), 0, "str")));
  EXPECT_EQ(r.ld(), mxGetField(rec.get(), 0, "LD"));
  EXPECT_EQ(r.ld(3), mxGetField(rec.get(), 0, "LD"));
  // A 2 x 0 str reads as no regressors.
  Array rec0 = record(m(1, 1, {4}), mxCreateDoubleMatrix(2, 0, mxREAL), m(1, 1, {1}), m(1, 1, {1}));
  dyad::FactorReader r0(rec0.get(), TEXTS);
  EXPECT_EQ(r0.str(&n), nullptr);
  EXPECT_EQ(n, 0u);
}

// A point-form record (ychn, str, dfm, type, cove, Eth, Cth; null: the
// field is left out), its fields set in the reverse of the documented
// order: the reader finds them by name.
Array pointrecord(mxArray* y, mxArray* s, mxArray* d, mxArray* cove, mxArray* eth, mxArray* cth) {
  const char* names[] = {"Cth", "Eth", "cove", "type", "dfm", "str", "ychn"};
  Array r(mxCreateStructMatrix(1, 1, 7, names));
  mxArray* v[] = {cth, eth, cove, mxCreateDoubleScalar(2), d, s, y};
  for (int k = 0; k < 7; ++k) mxSetFieldByNumber(r.get(), 0, k, v[k]);
  return r;
}

// The message of the first fault when the conversions read the whole
// record ("" when it reads), and the values read.
std::string pointfault(const mxArray* fac, dyad::PointFactor* out = nullptr) {
  const dyad::FactorMessages texts = dyad::FactorMessages::all("FIELD")
                                         .but(&dyad::FactorMessages::notfactor, "NOTFACTOR")
                                         .but(&dyad::FactorMessages::str, "STR")
                                         .but(&dyad::FactorMessages::strrows, "STR");
  try {
    dyad::PointFactor p = dyad::PointFactorReader(fac, texts).read();
    if (out) *out = p;
  } catch (const dyad::Error& e) {
    return e.what();
  }
  return "";
}

TEST(PointFactorReader, EachFaultByTheCallersMessage) {
  struct Case {
    Array rec;
    const char* want;
  };
  std::vector<Case> cases;
  auto good = [] { return m(2, 1, {1, 1}); };
  cases.push_back({pointrecord(m(1, 1, {2}), good(), m(1, 1, {3}), m(1, 1, {0.5}), m(1, 1, {0.2}), m(1, 1, {4})), ""});
  cases.push_back({Array(mxCreateDoubleScalar(1)), "NOTFACTOR"});
  cases.push_back({pointrecord(nullptr, good(), m(1, 1, {3}), m(1, 1, {0.5}), m(1, 1, {0.2}), m(1, 1, {4})), "FIELD"});
  cases.push_back({pointrecord(m(1, 1, {2}), nullptr, m(1, 1, {3}), m(1, 1, {0.5}), m(1, 1, {0.2}), m(1, 1, {4})), "FIELD"});
  cases.push_back({pointrecord(m(1, 1, {2}), m(3, 1, {1, 1, 1}), m(1, 1, {3}), m(1, 1, {0.5}), m(1, 1, {0.2}), m(1, 1, {4})), "STR"});
  cases.push_back({pointrecord(m(1, 1, {2}), mxCreateString("ab"), m(1, 1, {3}), m(1, 1, {0.5}), m(1, 1, {0.2}), m(1, 1, {4})), "STR"});
  cases.push_back({pointrecord(m(1, 1, {2}), good(), m(0, 0, {}), m(1, 1, {0.5}), m(1, 1, {0.2}), m(1, 1, {4})), "FIELD"});
  cases.push_back({pointrecord(m(1, 1, {2}), good(), m(1, 1, {3}), mxCreateString("c"), m(1, 1, {0.2}), m(1, 1, {4})), "FIELD"});
  cases.push_back({pointrecord(m(1, 1, {2}), good(), m(1, 1, {3}), m(1, 1, {0.5}), nullptr, m(1, 1, {4})), "FIELD"});
  cases.push_back({pointrecord(m(1, 1, {2}), good(), m(1, 1, {3}), m(1, 1, {0.5}), m(1, 1, {0.2}), mxCreateString("C")), "FIELD"});
  // Two faults: str is read before the fields of the point form.
  cases.push_back({pointrecord(m(1, 1, {2}), m(3, 1, {1, 1, 1}), m(1, 1, {3}), nullptr, m(1, 1, {0.2}), m(1, 1, {4})), "STR"});
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(pointfault(cases[i].rec.get()), cases[i].want) << "case " << i;
}

TEST(PointFactorReader, ReadsTheRecordsOwnValuesAndWritesThemBackInOrder) {
  Array rec = pointrecord(m(1, 1, {3}), m(2, 2, {1, 1, 0, 1}), m(1, 1, {5}), m(1, 1, {0.25}),
                          m(1, 2, {0.5, -2}), m(2, 2, {4, 0.1, 0, 9}));
  dyad::PointFactor p;
  ASSERT_EQ(pointfault(rec.get(), &p), "");
  EXPECT_EQ(p.ychn, 3.0);
  EXPECT_EQ(p.dfm, 5.0);
  EXPECT_EQ(p.type, 2.0);
  // mat() takes its values by rows; a Matrix holds them by columns.
  EXPECT_EQ(p.str.v, (std::vector<double>{1, 0, 1, 1}));
  EXPECT_EQ(p.cove.v, (std::vector<double>{0.25}));
  EXPECT_EQ(p.Eth.v, (std::vector<double>{0.5, -2}));
  EXPECT_EQ(p.Cth.v, (std::vector<double>{4, 0, 0.1, 9}));
  // A channel that is no number reads as NaN, for the creation to refuse.
  Array text = pointrecord(mxCreateString("y"), m(0, 0, {}), m(1, 1, {1}), m(1, 1, {1}), m(0, 0, {}), m(0, 0, {}));
  ASSERT_EQ(pointfault(text.get(), &p), "");
  EXPECT_TRUE(std::isnan(p.ychn));
  // The writer puts the fields in the documented order, the values kept.
  dyad::ArrayPtr w = dyad::writepointfactor(p);
  const char* order[] = {"ychn", "str", "dfm", "type", "cove", "Eth", "Cth"};
  ASSERT_EQ(mxGetNumberOfFields(w.get()), 7);
  for (int k = 0; k < 7; ++k) EXPECT_STREQ(mxGetFieldNameByNumber(w.get(), k), order[k]);
  EXPECT_EQ(*mxGetPr(mxGetField(w.get(), 0, "cove")), 1.0);
}

}  // namespace
