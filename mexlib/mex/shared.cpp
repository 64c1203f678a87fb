#include "shared.h"

#include <cstring>

namespace dyad {

ArrayPtr sharedcopy(const mxArray* a) {
  if (!a) return ArrayPtr();
  // One call for the whole record: on GNU Octave it duplicates the top
  // level only (fact 1 of shared.h); levels below are duplicated as the
  // command reaches them, each when it is first read.
  mxArray* d = mxDuplicateArray(a);
  if (!d) throw std::bad_alloc();
  return ArrayPtr(d);
}

mxArray* ownleaf(mxArray* s, const char* name) {
  if (!s || !name || !mxIsStruct(s) || numel(s) != 1) return nullptr;
  int k = mxGetFieldNumber(s, name);
  if (k < 0) return nullptr;
  const mxArray* old = mxGetFieldByNumber(s, 0, k);
  if (!isrealdouble(old)) return nullptr;
  // mxDuplicateArray of a real double array is a copy of its numbers in its
  // own shape (fact 3), whatever the number of dimensions, and asks the
  // input for nothing that Octave would keep an allocation for.
  mxArray* fresh = mxDuplicateArray(old);
  if (!fresh) throw std::bad_alloc();
  ArrayPtr owned(fresh);
  setfieldat(s, k, std::move(owned));
  return fresh;
}

void Rollback::keep(const mxArray* a) {
  if (!isrealdouble(a)) return;
  std::size_t n = numel(a);
  if (n == 0) return;
  if (kept_.empty()) {
    // Room for a mixture's write set in one allocation each.
    kept_.reserve(32);
    saved_.reserve(512);
  }
  Kept k{mxGetPr(a), saved_.size(), n};
  saved_.insert(saved_.end(), k.data, k.data + n);
  kept_.push_back(k);
}

void Rollback::restore() noexcept {
  for (const Kept& k : kept_) std::memcpy(k.data, saved_.data() + k.offset, k.n * sizeof(double));
  kept_.clear();
  saved_.clear();
}

bool Rollback::overlapping() const {
  for (std::size_t i = 0; i < kept_.size(); ++i)
    for (std::size_t j = i + 1; j < kept_.size(); ++j) {
      const Kept &a = kept_[i], &b = kept_[j];
      if (a.data < b.data + b.n && b.data < a.data + a.n) return true;
    }
  return false;
}

bool Rollback::touches(const mxArray* a) const {
  if (!a) return false;
  if (mxIsStruct(a)) {
    int nf = mxGetNumberOfFields(a);
    for (std::size_t i = 0; i < numel(a); ++i)
      for (int k = 0; k < nf; ++k)
        if (touches(mxGetFieldByNumber(a, static_cast<mwIndex>(i), k))) return true;
    return false;
  }
  if (mxIsCell(a)) {
    for (std::size_t i = 0; i < numel(a); ++i)
      if (touches(mxGetCell(a, static_cast<mwIndex>(i)))) return true;
    return false;
  }
  if (!isrealdouble(a) || numel(a) == 0) return false;
  const double* p = mxGetPr(a);
  const std::size_t n = numel(a);
  for (const Kept& k : kept_)
    if (p < k.data + k.n && k.data < p + n) return true;
  return false;
}

namespace {

const mxArray* firstdoubles(const mxArray* s) {
  if (!s || !mxIsStruct(s) || numel(s) != 1) return nullptr;
  int nf = mxGetNumberOfFields(s);
  for (int k = 0; k < nf; ++k) {
    const mxArray* f = mxGetFieldByNumber(s, 0, k);
    if (isrealdouble(f) && numel(f) > 0) return f;
  }
  return nullptr;
}

}  // namespace

bool duplicatesshare(const mxArray* input, const mxArray* dup) {
  static int shares = -1;  // not known yet
  if (shares < 0) {
    const mxArray* a = firstdoubles(input);
    const mxArray* b = firstdoubles(dup);
    if (!a || !b) return false;  // nothing to tell by: assume a copy
    shares = mxGetPr(a) == mxGetPr(b) ? 1 : 0;
  }
  return shares == 1;
}

}  // namespace dyad
