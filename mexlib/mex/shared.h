// Records built by sharing: the one place that decides how a command's
// result is made from its input without copying what it does not change,
// and how an in-place call is kept all or nothing.
//
// A command that returns a changed record takes a shared copy of its input
// (sharedcopy), replaces in it exactly the arrays it will write by fresh
// copies of their numbers (ownleaf), works on it and returns it. Every other
// part of the result is the input's own storage, which nothing writes.
//
// What this relies on in the host's MEX layer (GNU Octave 7 here; checked by
// tests/octave/test_hostfacts.m so that a host that behaves otherwise fails
// a test rather than corrupting a record):
//  1. mxDuplicateArray of an input structure or cell that has not been
//     read yet costs one small array per field or element and duplicates
//     only that level: its fields and elements are the input's values, whose
//     data (mxGetPr) is the caller's own storage, shared with every variable
//     that shares it. A leaf of a shared copy must therefore never be
//     written; it is replaced instead.
//  2. Setting a field or cell element of an array the command owns (the
//     shared copy and every level reached through it) changes only that
//     array, never the input, and destroying the value it replaced releases
//     only the command's reference to it.
//  3. mxDuplicateArray of a real double array copies its numbers.
//  4. The first access to a field or element of a structure or cell level
//     converts the whole level (about 0.5 us per field or element in Octave
//     7.3, the cost that bounds a one-record call; see the README), so a
//     command reads from its shared copy, not from the input and then the
//     copy, which would convert every level it reads twice.
// A host whose mxDuplicateArray copies everything (MATLAB, the toolbox's
// own host) gives a correct result as well, only with more copying.
#ifndef DYAD_MEX_SHARED_H
#define DYAD_MEX_SHARED_H

#include <cstddef>
#include <vector>

#include "boundary.h"

namespace dyad {

// A copy of `a` that shares its storage with `a` as far as the host lets it
// (see above). Null for a null input. The caller owns every level of it and
// may set fields and elements anywhere in it, but writes numbers only into
// arrays it replaced with ownleaf (or created itself).
ArrayPtr sharedcopy(const mxArray* a);

// Replaces the real double array in field `name` of the single structure
// `s` (a level of a shared copy) by a fresh array holding the same numbers
// in the same shape, and returns that array. Anything else (no such
// structure or field, a field of another kind) is left as it is and gives
// null: the readers of the record refuse it with their own messages, and
// nothing is written there.
mxArray* ownleaf(mxArray* s, const char* name);
inline mxArray* ownleaf(mxArray* s, const Field& f) { return ownleaf(s, f.name); }

// The numbers an in-place call is about to write, kept so that a failure
// leaves the caller's record exactly as it was: keep() each array before
// anything is written, then either commit() after success or let the
// destructor (on an error or an interrupt) write the kept numbers back.
// Only real double arrays are kept; the arrays must outlive the object
// (the caller's inputs do).
class Rollback {
 public:
  Rollback() = default;
  Rollback(const Rollback&) = delete;
  Rollback& operator=(const Rollback&) = delete;
  ~Rollback() { restore(); }
  // Keeps the numbers of `a` (null or not a real double array: ignored).
  void keep(const mxArray* a);
  // Success: nothing is restored.
  void commit() { kept_.clear(); }
  // Writes every kept array back (and forgets them).
  void restore() noexcept;
  // Whether two kept arrays share storage (a record whose field was
  // assigned from another: writing one would change the other).
  bool overlapping() const;
  // Whether a real double array anywhere in `a` shares storage with a kept
  // array (an input that would change while the call writes).
  bool touches(const mxArray* a) const;

 private:
  struct Kept {
    double* data;
    std::size_t offset, n;
  };
  std::vector<Kept> kept_;
  std::vector<double> saved_;
};

// Whether this host's duplicate of an input shares the input's leaf
// storage (fact 1 above), found once per plug-in from `input` and its
// shared copy `dup` (their first real double field); a host that copies
// gives false. In-place forms that also return the record use it to know
// whether the shared copy taken at entry shows what they wrote.
bool duplicatesshare(const mxArray* input, const mxArray* dup);

}  // namespace dyad

#endif
