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

// What one command says for each fault of a factor record it reads. The
// commands tell the same fault in different words, so each keeps its own
// table (beside the code that reads for it) and the reader tells a fault
// with its table's entry.
struct FactorMessages {
  const char* notfactor;  // not a non-empty structure (of enough fields)
  const char* missing;    // a field need() or present() asks for is missing
  const char* type;       // type is no number
  const char* ychn;       // ychn is no number
  const char* str;        // str is no real array
  const char* strrows;    // str is neither empty nor of two rows
  const char* dfm;        // dfm is no number
  const char* ld;         // LD is no square real matrix (of the order asked)
  const char* cove;       // the point form's cove, Eth, Cth: no real arrays
  const char* eth;
  const char* cth;
  // The record's name, or null: when given, a missing field and one that
  // is no real array are told by it (RecordReader).
  const char* name = nullptr;

  // Every fault told as m.
  static constexpr FactorMessages all(const char* m) { return {m, m, m, m, m, m, m, m, m, m, m}; }
  // The same table telling the fault `k` as m.
  constexpr FactorMessages but(const char* FactorMessages::*k, const char* m) const {
    FactorMessages t = *this;
    t.*k = m;
    return t;
  }
};

// The factors of components as blendbuild and termorder read them.
inline constexpr FactorMessages ORDERTEXTS =
    FactorMessages::all("1st argument does not contain structures")
        .but(&FactorMessages::type, "invalid type of a factor")
        .but(&FactorMessages::ychn, "invalid ychn of a factor")
        .but(&FactorMessages::str, "invalid str of a factor")
        .but(&FactorMessages::strrows, "invalid str of a factor")
        .but(&FactorMessages::dfm, "invalid dfm of a factor")
        .but(&FactorMessages::cove, "invalid cove of a factor")
        .but(&FactorMessages::eth, "invalid Eth of a factor")
        .but(&FactorMessages::cth, "invalid Cth of a factor");

// The fields both forms of a factor record share (ychn, str, dfm, type).
// Each accessor checks its field and ends the command with the table's
// message for that fault; fields are checked in the order the caller
// reads them, which is the order in which it tells a record's faults.
class FactorHeadReader : public RecordReader {
 public:
  FactorHeadReader(const mxArray* fac, const FactorMessages& m, int minfields = 0)
      : RecordReader(fac, m.notfactor, minfields, m.name), texts_(m) {}
  using RecordReader::need;
  using RecordReader::present;
  using RecordReader::str;
  using RecordReader::type;
  const FactorMessages& texts() const { return texts_; }
  void need(std::initializer_list<Field> fields) const { need(fields, texts_.missing); }
  mxArray* present(const Field& k) const { return present(k, texts_.missing); }
  int type() const { return type(texts_.type); }
  // ychn: a non-empty real array; its first value.
  double ychn() const { return number(FAC_YCHN, texts_.ychn); }
  // ychn as the conversions read it: the first value of a non-empty real
  // array, NaN for anything else (which the creation they end in refuses).
  double channel() const;
  // str: its values (null when empty), *n the regressor count.
  const double* str(std::size_t* n) const;
  Matrix strmatrix() const { return readmatrix(str(FAC_STR, texts_.str, texts_.strrows), texts_.str); }
  // dfm: a non-empty real array; its first value, in place.
  double* dfm() const { return numberat(FAC_DFM, texts_.dfm); }

 protected:
  // ychn and str present, ychn as channel(), str, dfm, type.
  template <class F>
  void readhead(F& out) const {
    need({FAC_YCHN, FAC_STR});
    out.ychn = channel();
    out.str = strmatrix();
    out.dfm = *dfm();
    out.type = type();
  }

 private:
  FactorMessages texts_;
};

// A statistics-form factor record (type 1 or 101).
class FactorReader : public FactorHeadReader {
 public:
  using FactorHeadReader::FactorHeadReader;
  // LD: a square real matrix (of order `order` when given).
  mxArray* ld(std::size_t order = ANYORDER) const;
  // The whole record as the conversions read it; LD may have any shape.
  Factor read() const;

  static constexpr std::size_t ANYORDER = static_cast<std::size_t>(-1);
};

// A point-form factor record (type 2 or 102): its own fields are real
// arrays of any size.
class PointFactorReader : public FactorHeadReader {
 public:
  using FactorHeadReader::FactorHeadReader;
  mxArray* cove() const { return real(FACP_COVE, texts().cove); }
  mxArray* eth() const { return real(FACP_ETH, texts().eth); }
  mxArray* cth() const { return real(FACP_CTH, texts().cth); }
  // The whole record as the conversions read it (ychn, str, dfm, type,
  // cove, Eth, Cth in that order).
  PointFactor read() const;
};

// ------------------------------------------------------------ records

ArrayPtr writefactor(const Factor& f);
ArrayPtr writepointfactor(const PointFactor& f);

// The statistics of a factor record in place: its LD (square, real, empty
// allowed) and its dfm (a real number), told with the table's messages.
StatsRef readstats(const mxArray* fac, const FactorMessages& m);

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

// The processing position (1-based) of each of the n factor records facs[j]
// in positions[j].
void termorder(const mxArray* const* facs, std::size_t n, double* positions);

}  // namespace dyad

#endif
