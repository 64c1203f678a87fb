// Factor records: readers into the typed values of model/factor/factor.h
// and writers back to host records.
//
// Every field is read by its name; a field that is missing or of the wrong
// kind ends the command with the message of the operation that reads it.
// Records are written with their fields in the documented order:
//   statistics form  ychn, str, dfm, type, LD
//   point form       ychn, str, dfm, type, cove, Eth, Cth
// The functions below the line "host-array forms" keep the calling forms
// that code elsewhere in the library uses; they read and write through the
// typed values as well.
#ifndef DYAD_MEX_FACTORRECORDS_H
#define DYAD_MEX_FACTORRECORDS_H

#include <cstddef>
#include <initializer_list>
#include <string>

#include "boundary.h"
#include "recordreader.h"
#include "../model/factor/create.h"
#include "../model/factor/factor.h"
#include "../model/factor/order.h"

namespace dyad {

// ------------------------------------------------------------ reading

// The fields both forms of a factor record share (ychn, str, dfm, type),
// each accessor checking its field and ending the command with the message
// the caller passes for that fault; fields are checked in the order the
// caller reads them, which is the order in which it tells a record's
// faults.
class FactorHeadReader : public RecordReader {
 public:
  using RecordReader::RecordReader;
  using RecordReader::str;
  // ychn: a non-empty real array; its first value.
  double ychn(const char* message) const;
  // ychn as the conversions read it: the first value of a non-empty real
  // array, NaN for anything else (which the creation they end in refuses).
  double channel() const;
  // str: a real array (or notreal) that is empty or has two rows (or
  // tworows); its values (null when empty), *n the regressor count.
  const double* str(std::size_t* n, const char* notreal, const char* tworows) const;
  // dfm: a non-empty real array; its first value, in place.
  double* dfm(const char* message) const { return numberat(FAC_DFM, message); }

 protected:
  // ychn and str present (or message), ychn as channel(), str (badstr
  // when it is no structure), dfm.
  template <class F>
  void readhead(F& out, const char* message, const char* badstr) const {
    need({FAC_YCHN, FAC_STR}, message);
    out.ychn = channel();
    out.str = readmatrix(str(FAC_STR, badstr, badstr), badstr);
    out.dfm = *dfm(message);
  }
};

// A statistics-form factor record (type 1 or 101).
class FactorReader : public FactorHeadReader {
 public:
  using FactorHeadReader::FactorHeadReader;
  // LD: a square real matrix (of order `order` when given), or message.
  mxArray* ld(const char* message, std::size_t order = ANYORDER) const;
  // The whole record as the conversions read it: every fault but one of
  // str is `message`; LD may have any shape.
  Factor read(const char* message, const char* badstr) const;

  static constexpr std::size_t ANYORDER = static_cast<std::size_t>(-1);
};

// A point-form factor record (type 2 or 102): its own fields are real
// arrays of any size.
class PointFactorReader : public FactorHeadReader {
 public:
  using FactorHeadReader::FactorHeadReader;
  mxArray* cove(const char* message) const { return real(FACP_COVE, message); }
  mxArray* eth(const char* message) const { return real(FACP_ETH, message); }
  mxArray* cth(const char* message) const { return real(FACP_CTH, message); }
  // The whole record as the conversions read it (ychn, str, dfm, cove,
  // Eth, Cth in that order): every fault but one of str is `message`.
  PointFactor read(const char* message, const char* badstr) const;
};

// ------------------------------------------------------------ records

ArrayPtr writefactor(const Factor& f);
ArrayPtr writepointfactor(const PointFactor& f);

// The statistics of a factor record in place: its LD (square, real, empty
// allowed) and its dfm (a real number), as flattening and forgetting read
// them. Messages are the caller's.
struct StatsMessages {
  const char* notfactor;  // not a structure
  const char* badld;      // LD missing or not a square real matrix
  const char* baddfm;     // dfm missing or not a real number
};
StatsRef readstats(const mxArray* fac, const StatsMessages& m);

// The type of a factor record truncated toward zero, or 0 when it holds no
// real number.
double factortype(const mxArray* fac);

// ------------------------------------------------------------ host-array forms

// The statistics-form record taking str and LD as they are: ychn as a
// double, the given dfm, type 1.
ArrayPtr termadopt(int ychn, ArrayPtr str, ArrayPtr LD, double dfm);

// A new factor from the arguments of termcreate(ychn, str [, default]) and
// termcreatepoint(ychn, str [, default]) (deflt null for none), with their
// checks and messages.
ArrayPtr termcreate(const mxArray* ychn, const mxArray* str, const mxArray* deflt = nullptr);
ArrayPtr termcreatepoint(const mxArray* ychn, const mxArray* str, const mxArray* deflt = nullptr);

// Flattening and forgetting of a factor record in place (its LD and dfm
// arrays are written), toward fac0 when it is not null.
void factorwiden(mxArray* fac, const mxArray* fac0, double lambda);
void factorfade(mxArray* fac, double lambda, const mxArray* fac0);

// Checks that make the cores safe on any record, so that callers changing
// several records can check them all before changing any: fac must hold a
// square real LD and a dfm; a target must hold an LD at least as large as
// fac's and a dfm.
void checkflattenable(const mxArray* fac, const mxArray* fac0);
// The readers behind those checks: a factor record's statistics in place,
// and a target's over the leading r x r block of its LD.
StatsRef flattenstats(const mxArray* fac);
StatsView flattentarget(const mxArray* fac0, std::size_t r);

// Whether a factor record's statistics can be used (usablestats). Commands
// check their result with it before handing it over.
bool statsusable(const mxArray* fac);
// The refusal of an update whose result statsusable rejects.
inline constexpr const char* UNUSABLEUPDATE =
    "the update would leave statistics that are not finite or negative (a weight far below 0, or data too large); "
    "the factor is left as it was";

// Whether fac is a factor in statistics form (a structure of type 1).
bool isestimator(const mxArray* fac);

// The averaging of two factor records (averagestats) written into Fac, a
// copy of Fac1 or Fac1 itself; Fac's LD and dfm arrays are written in
// place. Everything is checked and computed before Fac is touched.
void factoraverage(mxArray* Fac, const mxArray* Fac1, const mxArray* Fac2, double w1, double w2);

// What ordering reads of a factor record: its ychn (first value; "invalid
// ychn of a factor") and its str (empty or two rows; "invalid str of a
// factor"); a record that is not a structure gives "1st argument does not
// contain structures".
double facychn(const mxArray* fac);
const double* facstr(const mxArray* fac, std::size_t* n);
OrderItem orderitem(const mxArray* fac);

// The processing position (1-based) of each of the n factor records facs[j]
// in positions[j].
void termorder(const mxArray* const* facs, std::size_t n, double* positions);

}  // namespace dyad

#endif
