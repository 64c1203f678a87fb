// Form conversions called as library operations: their count checks, the
// refusal of malformed records, and that neither an error nor a success
// leaves an array or block behind.
#include <functional>

#include "alldyad.h"
#include "libsupport.h"
#include "support.h"

using namespace dt;

namespace {

// The list holds 2 * n values, channels first and then delays: {2, 0, 1, 1} with n = 2 means
// regressors (2, 1) and (0, 1). The local y and s are destroyed on return, so the record has to
// stand on its own.
dyad::ArrayPtr factor(double ychn, std::initializer_list<double> strrowwise, std::size_t n) {
  Array y = scalar(ychn), s = mat(2, n, strrowwise);
  return dyad::termcreate(y.get(), s.get());
}

}  // namespace

TEST(FormsConvert, CountsAndMalformedRecords) {
  // Counted before anything is built. The inner block then destroys all local arrays before the
  // counts are compared, so a difference at the end is something a conversion left behind.
  long arrays = dyadhost::livearrays(), blocks = dyadhost::liveblocks();
  {
    Array num = scalar(3), fourteen = scalar(14), cellarg(mxCreateCellMatrix(1, 0));
    dyad::ArrayPtr F = factor(1, {2, 0, 1, 1}, 2);
    dyad::ArrayPtr badLD = dyad::deepcopy(F.get());
    // A factor with two regressors needs an LD of order 3, one place for the channel and one for
    // each regressor, so order 2 is refused.
    dyad::setfield(badLD.get(), dyad::FAC_LD, dyad::newmatrix(2, 2));
    dyad::ArrayPtr notype = dyad::deepcopy(F.get());
    // A string where a numeric type is expected.
    dyad::setfield(notype.get(), dyad::FAC_TYPE, dyad::newstring("x"));
    Array y2 = mat(1, 2, {1, 2}), s = mat(2, 1, {3, 1});
    dyad::ArrayPtr C = dyad::membercreatepoint(y2.get(), s.get());
    dyad::ArrayPtr badcove = dyad::deepcopy(C.get());
    // The component models two channels, so a 1 x 1 covariance does not fit.
    dyad::setfield(badcove.get(), dyad::COMP_COVE, dyad::newmatrix(1, 1));
    dyad::ArrayPtr cell = dyad::newcell(1, 1);
    dyad::setcell(cell.get(), 0, dyad::deepcopy(F.get()));
    Array coms = mat(1, 1, {2}), dfcs = mat(1, 1, {1});
    // The mixture is first built validly, with one component naming factor 1, and is spoilt on the
    // next line, so that the conversion meets the bad index and not the builder. The temporary
    // matrix lives until the end of this statement, long enough for the call.
    dyad::ArrayPtr mix = dyad::blendbuildfactors(cell.get(), mat(1, 1, {1}).get(), dfcs.get());
    dyad::setfield(mix.get(), dyad::MIX_COMS, dyad::deepcopy(coms.get()));  // names a missing factor
    Array t23 = scalar(23);

    // Each conversion refuses a malformed record with its message and
    // leaves its inputs as they were. (The argument counts of the command
    // forms are the test plug-in's, checked by the Octave tests.)
    struct Case {
      // The lambdas capture by reference, so the arrays above must outlive the loop; in lists the
      // arrays whose contents are compared before and after the call.
      std::function<void()> call;
      std::vector<const mxArray*> in;
      const char* msg;
    } cases[] = {
        {[&] { dyad::arx2arx(num.get()); }, {num.get()}, "structure or cellarray expected as input argument of arx2arx"},
        {[&] { dyad::arx2arx(badLD.get()); }, {badLD.get()}, "invalid factor record in arx2arx"},
        {[&] { dyad::arx2arx(notype.get()); }, {notype.get()}, "record without a valid type in arx2arx"},
        {[&] { dyad::arx2arx(badcove.get()); }, {badcove.get()}, "invalid matrix ARX component in arx2arx"},
        {[&] { dyad::fac2arxc(cellarg.get()); }, {cellarg.get()}, "1st argument does not contain structures"},
        {[&] { dyad::com2com(num.get(), 14); }, {num.get()}, "invalid component"},
        {[&] { dyad::com2com(cell.get(), 3); }, {cell.get()}, "invalid component form"},
        {[&] { dyad::mix2mix(num.get(), 23); }, {num.get()}, "not a mixture"},
        {[&] { dyad::mix2mix(mix.get(), 23); }, {mix.get()}, "invalid factor-based mixture"},
    };
    for (const Case& c : cases) {
      std::vector<std::string> before;
      for (const mxArray* a : c.in) before.push_back(dyadhost::serialise(a));
      EXPECT_EQ(errorof(c.call), c.msg);
      for (std::size_t k = 0; k < c.in.size(); ++k)
        EXPECT_EQ(dyadhost::serialise(c.in[k]), before[k]) << c.msg;
    }
  }
  // Compared with the starting counts instead of zero, so arrays held elsewhere do not matter.
  EXPECT_EQ(dyadhost::livearrays(), arrays);
  EXPECT_EQ(dyadhost::liveblocks(), blocks);
}

TEST(FormsConvert, MixtureThroughEveryFormAndBack) {
  long arrays = dyadhost::livearrays(), blocks = dyadhost::liveblocks();
  {
    // Two components over channels 1, 2 in chain order, each pair the
    // statistics of one joint model: the second factor holds the trailing
    // block of the first one's LD.
    std::mt19937 g(5);
    // Two components times two channels: component c fills cells 2c and 2c + 1.
    dyad::ArrayPtr facs = dyad::newcell(1, 4);
    for (std::size_t c = 0; c < 2; ++c) {
      std::vector<double> ld = randomld(3, g);
      dyad::ArrayPtr LD = dyad::newmatrix(3, 3), LD2 = dyad::newmatrix(2, 2);
      for (std::size_t k = 0; k < 9; ++k) mxGetPr(LD.get())[k] = ld[k];
      // Drops the first row and column of the column-major 3 x 3 matrix: r = q = 0 reads ld[4],
      // its middle element. The first factor orders its data as channel 1, channel 2, channel 1
      // delayed by d, and the second factor's data are the last two of these.
      for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t q = 0; q < 2; ++q) mxGetPr(LD2.get())[r + 2 * q] = ld[(r + 1) + 3 * (q + 1)];
      // Delay 1 for the first component and 2 for the second, so their structures differ.
      double d = static_cast<double>(c + 1);
      dyad::setcell(facs.get(), 2 * c,
                    dyad::termadopt(1, dyad::ArrayPtr(mat(2, 2, {2, 1, 0, d}).release()),
                                    std::move(LD), 10));
      dyad::setcell(facs.get(), 2 * c + 1,
                    dyad::termadopt(2, dyad::ArrayPtr(mat(2, 1, {1, d}).release()),
                                    std::move(LD2), 10));
    }
    // Rows of coms are components and factor numbers count from 1, so row (3, 4) names cells 2 and
    // 3 of facs.
    Array coms = mat(2, 2, {1, 2, 3, 4}), dfcs = mat(1, 2, {2, 3});
    dyad::ArrayPtr mix = dyad::blendbuildfactors(facs.get(), coms.get(), dfcs.get());
    std::string snap = dyadhost::serialise(mix.get());
    // Each form is reached from the same source mixture and converted back to 21, so an error in
    // one form cannot carry over to the next.
    for (double e : {22.0, 23.0, 24.0}) {
      dyad::ArrayPtr to = dyad::mix2mix(mix.get(), e);
      EXPECT_EQ(mxGetScalar(dyad::field(to.get(), dyad::TYPE)), e);
      dyad::ArrayPtr back = dyad::mix2mix(to.get(), 21);
      EXPECT_EQ(mxGetScalar(dyad::field(back.get(), dyad::TYPE)), 21.0);
      const mxArray* bf = dyad::field(back.get(), dyad::MIX_FACS);
      ASSERT_EQ(mxGetNumberOfElements(bf), 4u);
      // Statistics come back (the factors are in chain order).
      for (std::size_t i = 0; i < 4; ++i) {
        const mxArray* a = dyad::field(mxGetCell(dyad::field(mix.get(), dyad::MIX_FACS), i), dyad::FAC_LD);
        const mxArray* b = dyad::field(mxGetCell(bf, i), dyad::FAC_LD);
        // Equal sizes must be established before the values are compared element by element.
        ASSERT_EQ(mxGetNumberOfElements(a), mxGetNumberOfElements(b));
        std::vector<double> va(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
        std::vector<double> vb(mxGetPr(b), mxGetPr(b) + mxGetNumberOfElements(b));
        // The way through the other forms involves rounding, so equality is asked only up to a
        // relative 1e-9.
        EXPECT_LT(maxrel(vb, va), 1e-9) << "factor " << i << " via " << e;
      }
    }
    // Three round trips must leave the source mixture unchanged.
    EXPECT_EQ(dyadhost::serialise(mix.get()), snap);
  }
  EXPECT_EQ(dyadhost::livearrays(), arrays);
  EXPECT_EQ(dyadhost::liveblocks(), blocks);
}
