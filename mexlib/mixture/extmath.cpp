#include "extmath.h"

#include <cstdint>
#include <cstring>
#include <limits>

// The functions assume the x86 80-bit extended format: a 64-bit mantissa
// with an explicit leading bit, then 15 exponent bits (bias 16383) and the
// sign, little endian.
static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended long double expected");

namespace dyad {

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Mantissa and sign/exponent word of an extended value.
inline u64 mantof(long double x) {
  u64 m;
  std::memcpy(&m, &x, sizeof m);
  return m;
}
inline unsigned sexpof(long double x) {
  std::uint16_t se;
  std::memcpy(&se, reinterpret_cast<const unsigned char*>(&x) + 8, sizeof se);
  return se;
}
inline long double fromparts(u64 mant, unsigned sexp) {
  long double x = 0.0L;  // also clears the padding bytes
  std::memcpy(&x, &mant, sizeof mant);
  std::uint16_t se = static_cast<std::uint16_t>(sexp);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &se, sizeof se);
  return x;
}
// 2^q for q in the normal range [-16382, 16383].
inline long double pow2(int q) {
  return fromparts(u64{1} << 63, static_cast<unsigned>(q + 16383));
}

// The tables are computed once, in binary128 arithmetic (113-bit
// mantissa, done in software). Every entry is kept as three doubles: the
// first two add up exactly to the value rounded to long double, the third
// is the rest, some 20 bits further. Doubles rather than long doubles,
// because loading an 80-bit value from memory is several times dearer than
// loading a double on current processors.
using quad = __float128;

struct Split3 {
  double hi, mid, lo;
  long double head() const { return static_cast<long double>(hi) + mid; }  // exact
};

Split3 split3(quad v) {
  long double h = static_cast<long double>(v);
  double hi = static_cast<double>(h);
  return {hi, static_cast<double>(h - hi), static_cast<double>(v - quad(h))};
}

// ln(v) for v in [0.7, 1.42]: 2 atanh(s), s = (v - 1)/(v + 1), |s| < 0.172,
// by its series to well below binary128 resolution.
quad lnquad(quad v) {
  quad s = (v - 1) / (v + 1), s2 = s * s, acc = 0;
  for (int n = 30; n >= 0; --n) acc = acc * s2 + quad(1) / quad(2 * n + 1);
  return 2 * s * acc;
}

// ln 2 = 2 atanh(1/3).
quad ln2quad() {
  quad s2 = quad(1) / 9, acc = 0;
  for (int n = 45; n >= 0; --n) acc = acc * s2 + quad(1) / quad(2 * n + 1);
  return 2 * acc / 3;
}

// exp(y) for |y| < 0.01 by its Taylor series.
quad expsmall(quad y) {
  quad acc = 1;
  for (int n = 16; n >= 1; --n) acc = 1 + acc * y / n;
  return acc;
}

// v rounded to a double with only its leading keep bits.
double headbits(quad v, int keep) {
  long double h = static_cast<long double>(v);
  return static_cast<double>(fromparts(mantof(h) & ~((u64{1} << (64 - keep)) - 1), sexpof(h)));
}

// Logarithm: x = 2^e m, m in [1, 2), falls into one of 256 intervals
// [1 + i/256, 1 + (i+1)/256). Each has a multiplier c_i with 9 significant
// bits, c_i ~ 1/midpoint, so that u = m c_i - 1 is small (|u| < 2^-8) and
// computed exactly; then ln x = (e + E_i) ln 2 - ln(c_i 2^E_i) + ln(1 + u).
// E_i = 1 for m above sqrt(2), so that x just below 1 (e = -1) is taken as
// 1 - small and nothing cancels; c_0 = 1 and c_255 = 1/2 make u = x - 1
// there, exactly, for full relative accuracy near 1.
constexpr int LNBITS = 8, LNSIZE = 1 << LNBITS;
constexpr int LNHALF = 106;  // first interval above sqrt(2) (1 + 106/256)

// Exponential: x = (256 q + j) ln2/256 + r, |r| <= ln2/512 (a little more
// when x 256/ln2 is within rounding of a half-integer), and
// exp(x) = 2^q 2^(j/256) exp(r).
constexpr int EXBITS = 8, EXSIZE = 1 << EXBITS;

struct Tables {
  double lnc31[LNSIZE];  // c_i 2^-31
  Split3 lnt[LNSIZE];    // -ln(c_i 2^E_i)
  double ln2hi, ln2lo;   // ln 2; the head has 48 bits, so e ln2hi is exact
  Split3 ext[EXSIZE];    // 2^(j/256)
  double chi, clo;       // ln2/256; the head has 41 bits, so k chi is exact
  double invc;           // 256/ln2

  Tables() {
    quad ln2 = ln2quad();
    ln2hi = headbits(ln2, 48);
    ln2lo = static_cast<double>(ln2 - quad(ln2hi));
    for (int i = 0; i < LNSIZE; ++i) {
      // Nearest 9-bit multiple of 1/512 to 1/midpoint.
      double mid = 1.0 + (i + 0.5) / LNSIZE;
      double c = static_cast<double>(static_cast<int>(512.0 / mid + 0.5)) / 512.0;
      if (i == 0) c = 1.0;
      if (i == LNSIZE - 1) c = 0.5;
      lnc31[i] = c * 0x1p-31;
      lnt[i] = split3(-lnquad(quad(i >= LNHALF ? 2 * c : c)));
    }
    quad step = expsmall(ln2 / EXSIZE), p = 1;
    for (int j = 0; j < EXSIZE; ++j, p *= step) ext[j] = split3(p);
    quad c = ln2 / EXSIZE;
    chi = headbits(c, 41);
    clo = static_cast<double>(c - quad(chi));
    invc = static_cast<double>(quad(EXSIZE) / ln2);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// ln(1 + u) - u + u^2/2 for |u| < 2^-8, in double arithmetic: the Taylor
// series from u^3 to u^9 (remainder below 2^-72 relative to u). It is
// below 2^-17 relative to u, so double precision and the double-rounded u
// suffice. Evaluated as u^3 (P0(u) + u^4 P1(u)) with short dependencies.
inline double log1phigh(double u) {
  double u2 = u * u, u4 = u2 * u2;
  double p0 = (1.0 / 3 - u * 0.25) + u2 * (0.2 - u * (1.0 / 6));
  double p1 = (1.0 / 7 - u * 0.125) + u2 * (1.0 / 9);
  return (u2 * u) * (p0 + u4 * p1);
}

// ln x for x = 2^e (mant 2^-63), the leading bit of mant set.
inline long double lnparts(int e, u64 mant) {
  const Tables& t = tables();
  unsigned i = static_cast<unsigned>(mant >> (63 - LNBITS)) & (LNSIZE - 1);
  e += i >= LNHALF;
  // m = mh + ml, mh the leading 32 bits of the mantissa, ml the rest. With
  // the 9-bit c the products mh c and ml c have at most 41 bits, so
  // A = mh c - 1 (mh c lies in [1/2, 2]) and B = ml c are exact in double
  // arithmetic, and so is u = A + B in long double: it needs at most 64
  // bits, from 2^-9 to 2^-72.
  double c31 = t.lnc31[i];  // c 2^-31
  double A = static_cast<double>(static_cast<i64>(mant >> 32)) * c31 - 1.0;
  double B = static_cast<double>(static_cast<i64>(mant & 0xffffffffu)) * (c31 * 0x1p-32);
  long double u = static_cast<long double>(A) + B;
  // e ln2hi + T_i with its rounding error (|e ln2hi| >= |T_i| or e = 0),
  // then + u with its error (|T_i| >= |u| whenever e = 0 and T_i != 0);
  // the tails, the errors and ln(1 + u) - u are summed apart, added last.
  const Split3& T = t.lnt[i];
  long double ef = static_cast<long double>(e);
  long double a = ef * t.ln2hi, th = T.head();
  long double s = a + th;
  long double err1 = (a - s) + th;
  long double h = s + u;
  long double err2 = (s - h) + u;
  long double tail = (ef * t.ln2lo + T.lo) + err1;
  // -u^2/2 from u exactly, with -u/2 = -A/2 - B/2 formed beside u.
  long double w = static_cast<long double>(A * -0.5) + B * -0.5;
  long double corr = u * w + static_cast<long double>(log1phigh(A + B));
  return h + ((corr + tail) + err2);
}

long double lnspecial(long double x, u64 mant, unsigned se) {
  unsigned ex = se & 0x7fffu;
  if (ex == 0x7fffu && (mant << 1) != 0) return x + x;  // NaN (or an invalid encoding)
  if (ex == 0 && mant == 0) return -std::numeric_limits<long double>::infinity();
  if (se & 0x8000u) return std::numeric_limits<long double>::quiet_NaN();  // includes -inf
  if (ex == 0x7fffu) return x + x;  // +inf (a pseudo-infinity gives NaN)
  if (ex == 0) {  // subnormal (or pseudo-denormal): value mant 2^-16445
    int lz = __builtin_clzll(mant);
    return lnparts(-16382 - lz, mant << lz);
  }
  return std::numeric_limits<long double>::quiet_NaN();  // unnormal encoding
}

}  // namespace

long double lnx(long double x) {
  u64 mant = mantof(x);
  unsigned se = sexpof(x);
  // Positive, normal, well-formed: everything else goes the slow way.
  if (se - 1u < 0x7ffeu && (mant >> 63)) return lnparts(static_cast<int>(se) - 16383, mant);
  return lnspecial(x, mant, se);
}

long double lnxat(const long double* x) {
  u64 mant;
  std::uint16_t se;
  std::memcpy(&mant, x, sizeof mant);
  std::memcpy(&se, reinterpret_cast<const unsigned char*>(x) + 8, sizeof se);
  if (se - 1u < 0x7ffeu && (mant >> 63)) return lnparts(static_cast<int>(se) - 16383, mant);
  return lnspecial(*x, mant, se);
}

long double lnxd(double x) {
  // The bits of a positive normal double give the extended value's parts
  // directly (its 53-bit mantissa moved to the top of 64), with no store of
  // an 80-bit value to read back.
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  const unsigned be = static_cast<unsigned>(b >> 52);  // sign and exponent
  if (be - 1u < 0x7feu) return lnparts(static_cast<int>(be) - 1023, (u64{1} << 63) | (b << 11));
  return lnx(static_cast<long double>(x));
}

long double expx(long double x) {
  // Beyond these exp(x) is above LDBL_MAX or below half the least
  // subnormal (2^-16446); the comparisons are false for NaN.
  if (!(x < 11357.0L)) return x != x ? x + x : std::numeric_limits<long double>::infinity();
  if (x < -11400.0L) return 0.0L;
  const Tables& t = tables();
  // k = nearest integer to x 256/ln2 (adding 1.5 2^63 rounds to an
  // integer), as a long double and, exactly, as an integer.
  long double kf = (x * t.invc + 0x1.8p63) - 0x1.8p63;
  i64 k = static_cast<i64>(static_cast<double>(kf));
  // x - k chi is exact (k chi has at most 64 bits and lies near x); k clo
  // is below 2^-27, so r carries x's full precision.
  long double r = (x - kf * t.chi) - kf * t.clo;
  unsigned j = static_cast<unsigned>(static_cast<u64>(k) & (EXSIZE - 1));
  int q = static_cast<int>((k - static_cast<i64>(j)) / EXSIZE);
  const Split3& T = t.ext[j];
  long double th = T.head(), tl = T.lo;
  if (q >= -1022 && q <= 1023) {
    // The 2^q scale, a double built from its bits, is applied to the table
    // value first (exactly), so that the last addition gives the result.
    u64 bits = static_cast<u64>(q + 1023) << 52;
    double s;
    std::memcpy(&s, &bits, sizeof s);
    th *= s;
    tl *= s;
  }
  // exp(r) - 1 = r + r^2 (1/2 + r/6) + r^4 (1/24 + r/120 + r^2/720), its
  // remainder below 2^-79; with T = 2^(j/256) the result is
  // T + (Tlo + T r + T r^2 (1/2 + r/6) + T r^4 (...)), summed small first.
  long double r2 = r * r;
  long double b = th * r2;
  long double p2 = b * (0.5 + r * (1.0 / 6));
  long double p4 = (b * r2) * ((1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720));
  long double y = th + (((tl + th * r) + p2) + p4);
  if (q >= -1022 && q <= 1023) return y;
  // Near overflow or in the subnormal range: two exact power-of-two
  // factors, the last multiplication rounding once (or overflowing).
  int q1 = q / 2;
  return (y * pow2(q1)) * pow2(q - q1);
}

long double expxdiff(double a, double b) {
  return expx(static_cast<long double>(a) - static_cast<long double>(b));
}

}  // namespace dyad
