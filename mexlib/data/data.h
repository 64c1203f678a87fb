// The data source (globals TIME and DATA, file streaming) and data vector assembly.
//
// Commands never take measured data as arguments: they read the host's
// global matrix DATA (one row per channel, one column per sample) at the
// sample named by the global TIME. dataglobals binds both; the bindings live
// in the module-level globals below (one set per plug-in) for the rest of
// the command.
//
// The user's globals are never written through: TIME points at the
// command's own copy of the global's first element, and DATA at the
// global's storage, read only. A command that changes TIME (an estimation
// run) writes *TIME; one that writes DATA (a streaming run, or a caller of
// datawritable) gets a private copy of the matrix. When the command ends,
// on success and before an error leaves it, the changed values are
// published as fresh arrays, the data file is closed and the bindings are
// dropped (datafinish, run as a command-exit hook). So a user's copy
// t0 = TIME or B = DATA never changes.
#ifndef DYAD_DATA_DATA_H
#define DYAD_DATA_DATA_H

#include <cstddef>

#include "../mex/boundary.h"

#include "../core/limits.h"

namespace dyad {

// ------------------------------------------------------------------ bindings

// The current sample index (1-based): the command's copy of the first
// element of the global TIME. Writing it changes the global when the
// command ends.
extern double* TIME;
// The data, column-major: channel c (1-based) of column k (1-based) at
// (c-1) + (k-1)*M_DATA. Read only; see datawritable.
extern const double* DATA;
extern int M_DATA;     // rows of DATA: channels
extern int N_DATA;     // columns of DATA: samples held
extern int itime;      // column of DATA holding the current sample; -1: not placed yet
extern int ndat_true;  // last sample index of an estimation run
extern int maxtd;      // largest delay of the mixture being estimated
extern int fromdisk;   // 1 while a run streams from a file

// Binds TIME and DATA and sets M_DATA, N_DATA and itime (TIME truncated
// toward zero). A second call in the same command keeps the bindings made
// by the first (and what the command has written since). Errors: "global
// matrix TIME is not defined", "the global matrix TIME is empty", "the
// global matrix DATA is not defined", and refusals of a TIME or DATA that is
// not a real matrix or a TIME that is not a finite index.
void dataglobals();

// Prepares an estimation run of the mixture Mix (reads maxtd from its
// states) over ndat: a number (the last sample; more than N_DATA fails with
// "invalid sample size"), empty or null (all columns of DATA), or a 1x2
// cell {file name, anything} naming a file of raw doubles, sample after
// sample, that is opened and streamed through DATA (its first columns are
// filled from the file's start; itime := -1, fromdisk := 1). Returns and
// stores ndat_true. Errors also "ndat must have 2 cells", "file not found".
int dataopen(const mxArray* Mix, const mxArray* ndat);

// The last sample index dataopen would give for ndat, without reading maxtd,
// without loading anything and without setting ndat_true; a file is opened
// only to count its samples.
int datacount(const mxArray* ndat);

// Warns (identifier "dyad:<command>:norecords") that a run from sample
// `first` to `last` covers no record, saying why: the run ends before it
// starts, or DATA holds its samples as rows (it is channels x samples).
void warnnorecords(double first, double last);

// Before each step of a streaming run: places the sample TIME in the
// window (sliding it by the file when the window is used up) and sets
// itime. Errors "TIME outside DATA range", "pointer to DATA is outside
// range", and a refusal of a window move with maxtd >= N_DATA.
void datanext();

// After each step of a streaming run: itime := itime + 1; closes the file
// once TIME equals ndat_true.
void datastep();

// True while a streaming run holds its data file open.
bool datafileopen();

// A writable pointer to DATA: the first call in a command replaces the
// binding by a private copy of the matrix, published as the global DATA
// when the command ends. DATA points at the copy afterwards.
double* datawritable();

// Publishes a changed TIME and a private DATA, closes the data file and
// drops the bindings. Registered by dataglobals as a command-exit hook;
// library code used outside a command (unit tests) calls it itself.
void datafinish();

// ------------------------------------------------------------------ data vectors

// The data vector of the last assembly, from its first element on.
extern double PSI[MAXPSI];

// Fills PSI with the data vector of A at itime and returns its length.
// A numeric: a 2 x n regressor structure (length n). Otherwise a factor
// record (length n+1: DATA(ychn, itime), then one entry per column of its
// str). Every check is made before DATA is read: "data pointer outside
// limits" (factor form), "attempt to get data vector outside of global
// DATA" (structure form); a vector longer than MAXPSI is refused, and so
// is a vector holding NaN or Inf (it would corrupt the statistics).
int psifill(const mxArray* A);

// The factor form of psifill on a factor's raw fields, already checked by
// the caller: its ychn and its 2 x n structure (column-major); the same
// checks of the data and the same messages.
int psifillfactor(double ychn, const double* str, int n);

// A factor's data vector resolved once for a run of many records: the
// output channel, and each regressor's channel and truncated delay as
// integers, with the range of channels and delays, so that filling the
// vector for a record costs one range test and an index per entry. A
// record holding anything unusual (a NaN, a negative channel, a delay too
// large for an index) keeps the general assembly, so
// every record fails exactly as psifillfactor would.
struct VectorPlan {
  double ychn = 0.0;            // the factor's ychn as stored
  const double* str = nullptr;  // its 2 x (r-1) structure
  int r = 0;                    // entries: output and regressors
  bool general = true;          // fill through psifillfactor
  int ych = 0;                  // output channel
  bool anydata = false;         // a regressor reads DATA
  long long chhi = 0, dlo = 0, dhi = 0;
  long long* plan = nullptr;    // per regressor: channel (0: constant), delay
  long long m = 0;              // rows of DATA the offsets below were made for
  long long* offset = nullptr;  // per entry: index in DATA less itime*m
};

// Resolves the plan for ychn and the 2 x (r-1) structure str; plan holds
// 3*r - 2 integers owned by the caller, kept while the plan is used.
void planvector(VectorPlan& p, double ychn, const double* str, int r, long long* plan);

// The data vector of the plan at itime into out[0 .. r-1]: the values
// psifillfactor would give, with the same checks and messages.
void fillvector(VectorPlan& p, double* out);

// The structure form on a plain 2 x n column-major array of 2*n doubles.
int psifillstr(const double* values, int n);

// psifill, then a new 1 x len row holding the vector.
ArrayPtr psirow(const mxArray* A);

// The assembly behind psifill and feedsample: with commandcheck the range
// test of itime is made only in the factor form (it guards entry 0), so a
// structure at itime = N_DATA + 1 gives the regressors of the next sample,
// and non-finite values are returned as they are (the user sees them).
int psiassemble(const mxArray* A, bool commandcheck);

// Binds TIME and DATA (itime is left as it is) and returns d when c = 0,
// else DATA(c, TIME truncated - d). A value outside DATA is refused with
// "attempt to get data value outside of global DATA".
double datavalue(int c, int d);


}  // namespace dyad

#endif
