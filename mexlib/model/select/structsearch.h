// Search for the regressor structure of a normal factor with the highest
// Bayesian marginal likelihood, on the LD factorisations of the data and
// prior statistics only (no data are read).
//
// Entries are numbered 0 .. n-1 here: entry 0 is the modelled output,
// entries 1 .. n-1 the candidate regressors. A factorisation is
// V = L' diag(d) L with L unit lower-triangular, stored n x n column-major
// (element (j, k) at j + k*n) with its unit diagonal written in. With the
// entries in a given order, d(j) is the remainder of entry j given the
// entries after it, so every trailing block of (L, d) is the factorisation
// of the matching trailing block of V.
//
// A structure keeps its removed entries at positions 0 .. posit1-1, the
// output at position posit1 and the kept regressors after it; a removal
// moves the removed entry to the front of the kept part by adjacent
// transpositions.
#ifndef DYAD_MODEL_SELECT_STRUCTSEARCH_H
#define DYAD_MODEL_SELECT_STRUCTSEARCH_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dyad {
namespace structsearch {

// Natural logarithm of pi as the search's constant part uses it.
constexpr double LNPI = 1.1447298858494;
// Most structures the best list keeps.
constexpr int MAXBEST = 1000;

// Belief codes of a candidate regressor.
constexpr double BELIEF_KEEP = 1.0;    // never removed
constexpr double BELIEF_REMOVE = 4.0;  // removed before the search starts

// Receives the notices the search prints (the host layer shows them).
using NoticeSink = std::function<void(const std::string&)>;

// Adjacent transposition of positions c and c+1 (0-based, 0 <= c < n-1) of
// the factorisation (L, d): afterwards L is again unit lower-triangular and
// L' diag(d) L is the former matrix with entries c and c+1 exchanged. One
// dyadic reduction; rows c, c+1 and columns c, c+1 change.
void transpose(int n, double* L, double* d, int c);

// One candidate structure; copies are deep (plain value semantics).
struct Structure {
  int n = 0;
  int posit1 = 0;                  // number of removed entries
  std::vector<double> L, d;        // data statistics in the current order
  double nu = 0.0;
  std::vector<double> L0, d0;      // prior statistics in the current order
  double nu0 = 0.0;
  std::vector<int> order;          // entry held at each position
  std::vector<unsigned char> rgr;  // per entry: 1 for a kept regressor
  std::vector<unsigned char> mis;  // per entry: 1 for a removed entry
  std::vector<unsigned char> bits; // kept regressors, bit e of byte e/8
  std::vector<int> removed;        // removed entries in the order of removal
  double loglik = 0.0;             // search part (constant part added at the end)
};

// The full structure: every regressor kept, the identity order. L, L0 are
// n x n column-major (only the strict lower triangle is read; the diagonal
// is taken as 1), d, d0 hold n values.
Structure fullstructure(int n, const double* L, const double* d, double nu, const double* L0,
                        const double* d0, double nu0);

// Search part of the log-likelihood:
//   -nu/2 ln d(p) - 1/2 sum ln d(j) + nu0/2 ln d0(p) + 1/2 sum ln d0(j),
// p = posit1, sums over the kept regressors' positions p+1 .. n-1.
double searchloglik(const Structure& s);
// Constant part, the same for every structure:
//   ln G(nu/2) - nu/2 ln pi - ln G(nu0/2) + nu0/2 ln pi.
double constantloglik(double nu, double nu0);

// Removes entry e. An entry outside 0 .. n-1 fails with the search's
// "positf<0" message; removing the output or a removed entry sends the
// warning notice and changes nothing (returns false).
bool removeentry(Structure& s, int e, const NoticeSink& notice);

// Work space of trialremoval, sized by the first call and reused.
struct TrialSpace {
  std::vector<double> x;         // the moving entry's row
  std::vector<double> dn, dn0;   // the changed remainders (data, prior)
  std::vector<double> lg, lg0;   // ln d, ln d0 of the structure (see prepare)
};

// Fills w.lg, w.lg0 with the logarithms of s.d, s.d0 (positions after
// posit1) for trialremoval on s; call again whenever s changes.
void prepare(const Structure& s, TrialSpace& w);

// The search part of the log-likelihood that removeentry(s, e) would give
// (to the last bit), without changing s: entry e must sit at position pos,
// posit1 < pos < n, and prepare(s, w) must have been called for s as it
// stands. Only what the remainders of the kept entries need is formed:
// the moving entry's row over the positions posit1 .. pos-1 (the other
// rows that the removal's reductions read are still their own), so a
// removal that moves an entry over m positions costs about m^2
// multiplications per factorisation and 2m logarithms, and nothing is
// copied.
double trialremoval(const Structure& s, int pos, TrialSpace& w);

// A structure of the best list in compact form: the structure is the full
// structure with `removed` removed in that order (rebuild gives it back to
// the last bit, the removals being deterministic).
struct Record {
  std::vector<unsigned char> bits;
  std::vector<int> removed;
  double loglik = 0.0;
};

// Search settings. belief holds n-1 values (entry e+1's at e) or is empty
// (every regressor free).
struct Settings {
  std::vector<double> belief;
  int nbest = 1;       // 1 .. MAXBEST
  int maxiter = 300;   // restarts i = -1 .. maxiter
  double stopratio = 0.75;
  double stopshift = 2.0;
  std::uint32_t seed = 5489u;  // std::mt19937's default seed
};

struct Outcome {
  std::vector<Record> best;  // the best list, highest loglik first (full loglik)
  std::vector<int> rgr;      // regressor entries of the best structure, ascending
  double allstrs = 0.0;      // 2^(free regressors)
  int nrand = 0;             // restart index when the search ended
  int to = 0;                // restarts made: nrand + 2
  int unique = 0;            // distinct local optima found
  double cputime = 0.0;      // process CPU seconds of the search
  double itemspeed = 0.0;    // to / cputime (0 when cputime is 0)
  long long evaluated = 0;   // structures whose loglik was computed
};

// The greedy descents from the full, the minimal and random structures,
// stopped by the stopping rule (see the command's help). `full` is the
// full structure.
Outcome search(const Structure& full, const Settings& settings, const NoticeSink& notice);

// The structure of a record of the best list, its loglik included.
Structure rebuild(const Structure& full, const Record& r, const NoticeSink& notice);

// Process CPU time in seconds.
double cputime();

}  // namespace structsearch
}  // namespace dyad

#endif
