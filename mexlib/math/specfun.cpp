// ln Gamma, digamma, trigamma and the degrees-of-freedom match.
#include "specfun.h"

#include <cmath>

namespace dyad {

namespace {

// Coefficients of the rational approximations of ln Gamma (Cody and
// Hillstrom, 1967), in the order Horner's scheme consumes them.
const double D1 = -5.772156649015328605195174e-1;
const double D2 = 4.227843350984671393993777e-1;
const double D4 = 1.791759469228055000094023e0;
const double LNSQRT2PI = 0.9189385332046727417803297;
const double P1[8] = {4.945235359296727046734888e0, 2.018112620856775083915565e2,
                      2.290838373831346393026739e3, 1.131967205903380828685045e4,
                      2.855724635671635335736389e4, 3.848496228443793359990269e4,
                      2.637748787624195437963534e4, 7.225813979700288197698961e3};
const double Q1[8] = {6.748212550303777196073036e1, 1.113332393857199323513008e3,
                      7.738757056935398733233834e3, 2.763987074403340708898585e4,
                      5.499310206226157329794414e4, 6.161122180066002127833352e4,
                      3.635127591501940507276287e4, 8.785536302431013170870835e3};
const double P2[8] = {4.974607845568932035012064e0, 5.424138599891070494101986e2,
                      1.550693864978364947665077e4, 1.847932904445632425417223e5,
                      1.088204769468828767498470e6, 3.338152967987029735917223e6,
                      5.106661678927352456275255e6, 3.074109054850539556250927e6};
const double Q2[8] = {1.830328399370592604055942e2, 7.765049321445005871323047e3,
                      1.331903827966074194402448e5, 1.136705821321969608938755e6,
                      5.267964117437946917577538e6, 1.346701454311101692290052e7,
                      1.782736530353274213975932e7, 9.533095591844353613395747e6};
const double P4[8] = {1.474502166059939948905062e4, 2.426813369486704502836312e6,
                      1.214755574045093227939592e8, 2.663432449630976949898078e9,
                      2.940378956634553899906876e10, 1.702665737765398868392998e11,
                      4.926125793377430887588120e11, 5.606251856223951465078242e11};
const double Q4[8] = {2.690530175870899333379843e3, 6.393885654300092398984238e5,
                      4.135599930241388052042842e7, 1.120872109616147941376570e9,
                      1.488613728678813811542398e10, 1.016803586272438228077304e11,
                      3.417476345507377132798597e11, 4.463158187419713286462081e11};
const double C[7] = {-1.910444077728e-3,          8.4171387781295e-4,
                     -5.952379913043012e-4,       7.93650793500350248e-4,
                     -2.777777777777681622553e-3, 8.333333333333333331554247e-2,
                     5.7083835261e-3};

// P/Q at t for the coefficient lists p, q, with Q started from q0.
double ratio(const double* p, const double* q, double t, double q0) {
  double num = 0.0, den = q0;
  for (int k = 0; k < 8; ++k) {
    num = num * t + p[k];
    den = den * t + q[k];
  }
  return num / den;
}

}  // namespace

// Roots of ln(f/2) - psi(f/2) = X at X = 1, 1.5, ..., 50 to 14 decimals; the
// first two keep the table's historical values (a few units in the last
// decimal from the exact roots, well inside the Newton tolerance).
const double DFMROOTS[99] = {
    1.23111353295922, 0.86626239587384, 0.67623354376003, 0.55818507637984, 0.47710926938340,
    0.41768634346777, 0.37210197593016, 0.33593250660662, 0.30647663468521, 0.28198686814557,
    0.26128018793396, 0.24352573469481, 0.22812199908011, 0.21462226857275, 0.20268750607527,
    0.19205553012589, 0.18252025576355, 0.17391735012518, 0.16611409598993, 0.15900208551249,
    0.15249186014101, 0.14650891557474, 0.14099068132333, 0.13588420737242, 0.13114437141578,
    0.12673247445773, 0.12261512971250, 0.11876337549699, 0.11515196096606, 0.11175876650260,
    0.10856432994705, 0.10555145670777, 0.10270489686412, 0.10001107616138, 0.09745787065269,
    0.09503441691601, 0.09273095144038, 0.09053867406475, 0.08844963135550, 0.08645661659610,
    0.08455308368347, 0.08273307271877, 0.08099114547482, 0.07932232923902, 0.07772206778646,
    0.07618617844563, 0.07471081438866, 0.07329243141691, 0.07192775862691, 0.07061377243642,
    0.06934767352850, 0.06812686633720, 0.06694894075283, 0.06581165577084, 0.06471292484688,
    0.06365080275335, 0.06262347376027, 0.06162924098704, 0.06066651679146, 0.05973381407981,
    0.05882973843625, 0.05795298098265, 0.05710231189069, 0.05627657447761, 0.05547467982509,
    0.05469560186785, 0.05393837290463, 0.05320207948974, 0.05248585866793, 0.05178889451952,
    0.05111041498619, 0.05044968895126, 0.04980602355078, 0.04917876169453, 0.04856727977781,
    0.04797098556719, 0.04738931624498, 0.04682173659856, 0.04626773734219, 0.04572683356016,
    0.04519856326116, 0.04468248603450, 0.04417818180018, 0.04368524964496, 0.04320330673779,
    0.04273198731818, 0.04227094175203, 0.04181983564948, 0.04137834904029, 0.04094617560229,
    0.04052302193896, 0.04010860690254, 0.03970266095937, 0.03930492559435, 0.03891515275181,
    0.03853310431013, 0.03815855158781, 0.03779127487880, 0.03743106301508,
};

namespace {

// The series term of gammaln above 12: (sum of C[k] / x^(2k)) / x, by
// Horner's rule on the reciprocal (one division instead of a chain of
// seven).
double seriesterm(double x) {
  double r = 1.0 / x, r2 = r * r, s = C[6];
  for (int k = 0; k < 6; ++k) s = s * r2 + C[k];
  return s * r;
}

}  // namespace

double gammaln(double x) {
  if (x <= 1e-16) return -std::log(x);
  if (x <= 0.5) return -std::log(x) + x * (D1 + x * ratio(P1, Q1, x, 1.0));
  if (x <= 0.6796875) {
    double t = (x - 0.5) - 0.5;
    return -std::log(x) + t * (D2 + t * ratio(P2, Q2, t, 1.0));
  }
  if (x <= 1.5) {
    double t = (x - 0.5) - 0.5;
    return t * (D1 + t * ratio(P1, Q1, t, 1.0));
  }
  if (x <= 4.0) {
    double t = x - 2.0;
    return t * (D2 + t * ratio(P2, Q2, t, 1.0));
  }
  if (x <= 12.0) {
    double t = x - 4.0;
    return D4 + t * ratio(P4, Q4, t, -1.0);
  }
  if (!(x > 12.0)) return x;  // not a number
  double lx = std::log(x);
  return seriesterm(x) + LNSQRT2PI - 0.5 * lx + x * (lx - 1.0);
}

double gammalnhalfstep(double x) {
  if (!(x > 12.0)) return gammaln(x + 0.5) - gammaln(x) - 0.5 * std::log(x);
  // Above 12 by its asymptotic series in 1/x, whose terms are
  // (2^(1-n) - 2) B_n / (n (n-1) x^(n-1)) for even n (B_n the Bernoulli
  // numbers): the signs alternate, so the first term left out, below 5e-21
  // at x = 12, bounds the error. No logarithm is taken and nothing cancels.
  // The polynomial in y = 1/x^2 by Estrin's scheme (pairs, then pairs of
  // pairs), whose dependent chain is four steps long instead of nine.
  const double r = 1.0 / x, y = r * r, y2 = y * y, y4 = y2 * y2;
  const double b0 = -0.125 + y * (1.0 / 192.0), b1 = -1.0 / 640.0 + y * (17.0 / 14336.0);
  const double b2 = -31.0 / 18432.0 + y * (691.0 / 180224.0);
  const double b3 = -5461.0 / 425984.0 + y * (929569.0 / 15728640.0);
  const double c0 = b0 + y2 * b1, c1 = b2 + y2 * b3;
  const double s = c0 + y4 * (c1 + y4 * (-3202291.0 / 8912896.0));
  return s * r;
}

double log1pnonneg(double u) {
  if (!(u < 0x1p-10)) return std::log1p(u);
  // u - u^2/2 + ... + u^7/7 as u + u w, w = -u (1/2 - u (1/3 - ...)):
  // the first left out, u^8/8, is below 2^-73 u, and |w| < 2^-11, so that
  // the sum is rounded once, to within about half a unit.
  const double w =
      -u * (0.5 - u * (1.0 / 3.0 - u * (0.25 - u * (0.2 - u * (1.0 / 6.0 - u * (1.0 / 7.0))))));
  return u + u * w;
}

double digamma(double x) {
  if (x <= 1e-6) return -0.5772156649015329 - 1.0 / x + 1.6449340668482264 * x;
  double s = 0.0;
  while (x < 12.0) {
    s -= 1.0 / x;
    x += 1.0;
  }
  double r = 1.0 / x, r2 = r * r;
  return s + std::log(x) - r / 2 -
         r2 * (1.0 / 12 - r2 * (1.0 / 120 - r2 * (1.0 / 252 - r2 * (1.0 / 240 - r2 / 132))));
}

double trigamma(double x) {
  if (x <= 1e-4) return 1.0 / (x * x) - 2.4041138063191885 * x + 1.6449340668482264;
  double s = 0.0;
  while (x < 8.0) {
    s += 1.0 / (x * x);
    x += 1.0;
  }
  double c = 1.0 / (x * x);
  return s + (1.0 + c * (1.0 / 6 + c * (-1.0 / 30 + c * (1.0 / 42 + c * (-1.0 / 30 + c * 5.0 / 66))))) / x +
         c / 2;
}

double dfmmatch(double X, double tol) {
  if (!(X > 0.0)) return 0.0;
  if (tol == 0.0) tol = 1e-10;
  double f;
  if (X < 1.0) {
    f = (std::sqrt(12.0 * X + 9.0) + 3.0) / (6.0 * X);
  } else if (X >= 50.0) {
    f = 2.0 / (X - digamma(1.0));
  } else {
    // T_i (1-based) belongs to X = (i + 1) / 2; X lies in [T_i's X, T_{i+1}'s X).
    int i = static_cast<int>(std::floor(2.0 * X - 1.0));
    f = DFMROOTS[i] + (DFMROOTS[i - 1] - DFMROOTS[i]) * (2.0 - 2.0 * X + i);
  }
  double g = X + digamma(f / 2) - std::log(f / 2);
  // Newton converges in a few steps from the first guess. Where rounding
  // keeps |g| above tol (very large X) the loop ends after a fixed number of
  // steps with the best root seen.
  double best = f, bestg = std::fabs(g);
  for (int it = 0; it < 100 && std::fabs(g) > tol; ++it) {
    double next = f - g / (trigamma(f / 2) / 2 - 1.0 / f);
    f = next > 0.0 ? next : f / 2;  // stay where the equation is defined
    g = X + digamma(f / 2) - std::log(f / 2);
    if (std::fabs(g) < bestg) {
      best = f;
      bestg = std::fabs(g);
    }
    if (!(g == g)) break;
  }
  return best;
}

}  // namespace dyad
