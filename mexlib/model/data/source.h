// The data source of a command: the current sample, the data matrix it is
// read from, the file a long record is streamed from, and the assembly of
// data vectors.
//
// The matrix is channels x samples, column-major: channel c (1-based) of
// column k (1-based) at (c-1) + (k-1)*m. The source reads the matrix it is
// bound to and never writes it: a command that writes data (a streaming
// run) works on the source's private copy, which the host layer publishes
// when the command ends. The current sample is the source's own copy of
// the value it was bound with, so the caller's value changes only when the
// host layer publishes it.
#ifndef DYAD_MODEL_DATA_SOURCE_H
#define DYAD_MODEL_DATA_SOURCE_H

#include <cstdio>
#include <string>
#include <vector>

#include "../../core/limits.h"

namespace dyad {

// A factor's data vector resolved once for a run of many records: the
// output channel, and each regressor's channel and truncated delay as
// integers, with the range of channels and delays, so that filling the
// vector for a record costs one range test and an index per entry. A
// record holding anything unusual (a NaN, a negative channel, a delay too
// large for an index) keeps the general assembly, so every record fails
// exactly as DataSource::fillfactor would.
struct VectorPlan {
  double ychn = 0.0;            // the factor's ychn as stored
  const double* str = nullptr;  // its 2 x (r-1) structure
  int r = 0;                    // entries: output and regressors
  bool general = true;          // fill through fillfactor
  int ych = 0;                  // output channel
  bool anydata = false;         // a regressor reads the data
  long long chhi = 0, dlo = 0, dhi = 0;
  long long* plan = nullptr;    // per regressor: channel (0: constant), delay
  long long m = 0;              // rows of the data the offsets below were made for
  long long* offset = nullptr;  // per entry: index in the data less itime*m
};

// Resolves the plan for ychn and the 2 x (r-1) structure str; plan holds
// 3*r - 2 integers owned by the caller, kept while the plan is used.
void planvector(VectorPlan& p, double ychn, const double* str, int r, long long* plan);

class DataSource {
 public:
  DataSource() = default;
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;
  ~DataSource();

  // ---------------------------------------------------------------- state
  // The current sample index: the source's copy of the bound value (null
  // while unbound). Writing *time changes the caller's value only when the
  // host layer publishes it.
  double* time = nullptr;
  // The data, read only (see writable); m rows (channels), n columns.
  const double* data = nullptr;
  int m = 0;
  int n = 0;
  int itime = 0;      // column of the data holding the current sample; -1: not placed yet
  int last = 0;       // last sample index of an estimation run
  int maxtd = 0;      // largest delay of the mixture being estimated
  bool fromdisk = false;  // a run streams from a file
  // The data vector of the last assembly into the source's own buffer.
  double psi[MAXPSI];

  // ---------------------------------------------------------------- binding
  // Binds the sample value t and the m x n matrix data (kept, read only),
  // and places itime. Refuses a t that is not a finite index.
  void bind(double t, const double* data, int m, int n);
  bool bound() const { return bound_; }
  // itime := *time truncated toward zero (refused when not an index).
  void place();
  // Whether *time differs from the value it was bound with.
  bool timechanged() const { return bound_ && timevalue_ != timeread_; }
  // The private copy of the data, when one was made (else null).
  const std::vector<double>* owncopy() const { return owned_ ? &own_ : nullptr; }
  // A writable pointer to the data: the first call replaces the binding by
  // a private copy of the matrix; data points at the copy afterwards.
  double* writable();
  // Closes the data file and drops every binding and the private copy.
  void unbind();

  // ---------------------------------------------------------------- runs
  // Starts a run of a mixture whose largest delay is maxtd: no streaming,
  // and a file left open by an earlier run of the command is closed.
  void startrun(int maxtd);
  // The last sample of a run over the number v (truncated; more than n
  // fails with "invalid sample size"; anything at or below 0 gives a run
  // of no samples).
  int lastof(double v) const;
  // Opens the named file of raw doubles (sample after sample, m values
  // each), fills the first columns of the (private) data from its start
  // and streams it through the data for the run: itime := -1, fromdisk,
  // last := its number of complete samples, which is returned.
  int stream(const std::string& name);
  // The number of complete samples in the named file (the file is closed
  // again).
  int countfile(const std::string& name);
  // Before each step of a streaming run: places the sample *time in the
  // window (sliding it by the file when the window is used up) and sets
  // itime. Errors "TIME outside DATA range", "pointer to DATA is outside
  // range", and a refusal of a window move with maxtd >= n.
  void next();
  // After each step of a streaming run: itime := itime + 1; closes the file
  // once *time equals last.
  void step();
  // True while a streaming run holds its data file open.
  bool fileopen() const { return file_ != nullptr; }
  // Warns (identifier ":norecords") that a run from sample `first` to
  // `last` covers no record, saying why: the run ends before it starts, or
  // the data holds its samples as rows.
  void warnnorecords(double first, double last) const;
  // Warns ("dyad:datashape") that the data holds more channels than
  // samples, as data given with its samples as rows would; once per
  // binding (blendrefine runs its passes on one binding).
  void warnshape();

  // ---------------------------------------------------------------- vectors
  // The factor form on a factor's raw fields (ychn truncated, its 2 x n
  // structure column-major) into psi: [DATA(ychn, itime), regressors],
  // regressor k being DATA(str(1,k), itime - trunc(str(2,k))) or, for
  // channel 0, str(2,k). Every check before the data is read: "data
  // pointer outside limits"; longer than MAXPSI refused; a NaN or Inf
  // refused (it would corrupt the statistics). Returns the length n + 1.
  int fillfactor(double ychn, const double* str, int n);
  // The structure form on a 2 x n structure into psi (regressors only,
  // column trunc(itime - str(2,k))): "attempt to get data vector outside of
  // global DATA". With checktime, itime itself must lie inside the data;
  // with finite, NaN and Inf are refused.
  int fillstructure(const double* str, int n, bool checktime, bool finite);
  // The structure form at any itime: the current sample itself is not read,
  // so a structure whose delays are all at least 1 assembles at itime =
  // n + 1 (the regressors of the sample that follows the data). An entry
  // outside the data is refused with "attempt to get data vector outside
  // of global DATA" followed by the channel and the sample asked and the
  // size of the data; NaN and Inf are refused.
  int fillregressors(const double* str, int n);
  // The factor form without the finiteness check (the values as they are).
  int fillfactorraw(double ychn, const double* str, int n);
  // The data vector of the plan at itime into out[0 .. r-1]: the values
  // fillfactor would give, with the same checks and messages.
  void fillvector(VectorPlan& p, double* out);
  // The same with a NaN or Inf kept as it is (the range checks stay):
  // returns whether every entry is finite.
  bool fillvectorfinite(VectorPlan& p, double* out);
  // The factor form with a NaN or Inf kept (fillfactorraw, ychn
  // truncated): returns whether every entry of psi is finite.
  bool fillfactorfinite(double ychn, const double* str, int n);
  // d when c = 0, else DATA(c, trunc(*time) - d); a value outside the data
  // is refused with "attempt to get data value outside of global DATA".
  double value(int c, int d) const;

 private:
  double timevalue_ = 0.0;  // the source's copy of the sample value
  double timeread_ = 0.0;   // its value when bound
  bool bound_ = false;
  bool owned_ = false;
  std::vector<double> own_;  // the private copy of the data
  std::FILE* file_ = nullptr;
  bool warnedpartial_ = false;  // the partial-sample warning was given
  bool warnedshape_ = false;    // the data-shape warning was given

  void closefile();
  std::FILE* openandcount(const std::string& name, int* count);
  int finitevector(int len) const;
  void fillplanned(VectorPlan& p, double* out);
  const double* plannedcolumn(VectorPlan& p);
  [[noreturn]] void refuseplanned(VectorPlan& p);
  void regressors(const double* s, int k, double* out, bool factorform, const char* message) const;
};

}  // namespace dyad

#endif
