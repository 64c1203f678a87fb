// The host binding of the data source: the plug-in's one DataSource, bound
// from the host's globals TIME and DATA once per command and published back
// at its end.
//
// Commands never take measured data as arguments: they read the global
// matrix DATA (one row per channel, one column per sample) at the sample
// named by the global TIME. The user's globals are never written through:
// the source holds its own copy of TIME's first element and reads DATA's
// storage; a command that changes TIME (an estimation run) writes the
// source's copy, one that writes DATA works on the source's private copy.
// When the command ends, on success and before an error leaves it, the
// changed values are published as fresh arrays, the data file is closed
// and the bindings are dropped (datafinish, run as a command-exit hook). So
// a user's copy t0 = TIME or B = DATA never changes.
#ifndef DYAD_MEX_DATASOURCE_H
#define DYAD_MEX_DATASOURCE_H

#include "boundary.h"
#include "../model/data/source.h"

namespace dyad {

// The plug-in's data source (bound or not).
DataSource& datasource();

// Binds TIME and DATA to the source and places itime (TIME truncated
// toward zero); returns the source. A second call in the same command
// keeps the bindings made by the first (and what the command has written
// since). Errors: "global matrix TIME is not defined", "the global matrix
// TIME is empty", "the global matrix DATA is not defined", and refusals of
// a TIME or DATA that is not a real matrix or a TIME that is not a finite
// index.
DataSource& dataglobals();

// Prepares an estimation run of the mixture Mix (reads maxtd from its
// states) over ndat: a number (the last sample; more than the columns of
// DATA fails with "invalid sample size"), empty or null (all columns of
// DATA), or a 1x2 cell {file name, anything} naming a file of raw doubles,
// sample after sample, that is opened and streamed through DATA. Returns
// the last sample (also in the source's `last`). Errors also "ndat must
// have 2 cells", "file not found".
int dataopen(const mxArray* Mix, const mxArray* ndat);

// The last sample dataopen would give for ndat, without reading maxtd,
// without loading anything and without setting the source's `last`; a file
// is opened only to count its samples.
int datacount(const mxArray* ndat);

// Publishes a changed TIME and a private DATA, closes the data file and
// drops the bindings. Registered by dataglobals as a command-exit hook;
// library code used outside a command (unit tests) calls it itself.
void datafinish();

// Fills the source's psi with the data vector of A at itime and returns
// its length. A numeric: a 2 x n regressor structure (length n). Otherwise
// a factor record (length n+1: DATA(ychn, itime), then one entry per column
// of its str). Every check is made before DATA is read: "data pointer
// outside limits" (factor form), "attempt to get data vector outside of
// global DATA" (structure form); a vector longer than MAXPSI is refused,
// and so is a vector holding NaN or Inf.
int psifill(const mxArray* A);

// The assembly behind psifill and feedsample: with commandcheck the range
// test of itime is made only in the factor form (it guards entry 0), so a
// structure at itime = N_DATA + 1 gives the regressors of the next sample,
// and non-finite values are returned as they are (the user sees them).
int psiassemble(const mxArray* A, bool commandcheck);

// psifill, then a new 1 x len row holding the vector.
ArrayPtr psirow(const mxArray* A);

// ------------------------------------------------------------------ adapters
// The source's state and operations under their older names, for code
// that has not been given the source yet (each refers to datasource()).
extern double*& TIME;
extern const double*& DATA;
extern int& M_DATA;
extern int& N_DATA;
extern int& itime;
extern int& ndat_true;
extern int& maxtd;
extern bool& fromdisk;
extern double (&PSI)[MAXPSI];
void warnnorecords(double first, double last);
void datanext();
void datastep();
bool datafileopen();
double* datawritable();
int psifillfactor(double ychn, const double* str, int n);
int psifillstr(const double* values, int n);
void fillvector(VectorPlan& p, double* out);
// Binds TIME and DATA (itime is left as it is) and returns the source's
// value(c, d).
double datavalue(int c, int d);

}  // namespace dyad

#endif
