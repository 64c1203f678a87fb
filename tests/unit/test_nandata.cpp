// A NaN or Inf in DATA never reaches a factor's statistics: updates (and
// the predictions that share their data vector) refuse the record, while feedsample shows the values as they
// are.
#include <cmath>
#include <limits>

#include "alldyad.h"
#include "support.h"

using namespace dt;

TEST(NonFiniteData, UpdatesAndPredictionsRefuseTheRecordFeedsampleShowsIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double y, u;  // DATA(1, 2) (modelled) and DATA(2, 1) (regressor)
  } cases[] = {{nan, 1.0}, {1.0, nan}, {inf, 1.0}, {1.0, -inf}};
  Array ychn = scalar(1), s = mat(2, 2, {2, 0, 1, 1});
  Outcome made = run("termcreate", 1, {ychn.get(), s.get()});
  ASSERT_TRUE(made.r.ok);
  const char* msg = "data vector contains NaN or Inf: DATA must be cleaned first";
  for (const Case& c : cases) {
    Array data = mat(2, 2, {0.5, c.y, c.u, 0.25});
    Array t = scalar(2);
    dyadhost::setglobal("DATA", data.get());
    dyadhost::setglobal("TIME", t.get());
    std::string before = dyadhost::serialise(made[0]);
    Outcome learn = run("termlearn", 1, {made[0]});
    EXPECT_FAILS_WITH(learn, msg);
    EXPECT_EQ(dyadhost::serialise(made[0]), before);
    Outcome show = run("feedsample", 1, {made[0]});
    EXPECT_CLEAN(show);
    EXPECT_EQ(std::isnan(at(show[0], 0, 0)), std::isnan(c.y));
    EXPECT_EQ(std::isnan(at(show[0], 0, 1)), std::isnan(c.u));
  }
  // Finite data still learn.
  Array data = mat(2, 2, {0.5, 1.0, 2.0, 0.25});
  Array t = scalar(2);
  dyadhost::setglobal("DATA", data.get());
  dyadhost::setglobal("TIME", t.get());
  Outcome learn = run("termlearn", 1, {made[0]});
  EXPECT_CLEAN(learn);
  dyadhost::clearglobals();
}
