// Factor records, default statistics and factor creation.
//
// Statistics form (type 1): fields ychn, str, dfm, type, LD, in this order.
// Point form (type 2): ychn, str, dfm, type, cove, Eth, Cth.
#ifndef DYAD_FACTOR_CREATE_H
#define DYAD_FACTOR_CREATE_H

#include "../mex/boundary.h"

namespace dyad {

// The fields of the factor records: FAC_*, FACP_* in mex/records.h.

// Default statistics of a type letter: writes the values the letter sets
// through a, b and c and leaves the others untouched. Letter 'e' sets
// a = 3, b = 3, c = 10 (its three values, in order). Unknown letters and
// 'm' end the command with their messages.
void termdefaults(char letter, double* a, double* b, double* c);

// The statistics-form record from copies of str and LD: ychn as a double,
// the given dfm, type 1, and LD(0,0) multiplied by dfm.
ArrayPtr termassemble(int ychn, const mxArray* str, const mxArray* LD, double dfm);
// The same record taking str and LD as they are (the record owns them; no
// copy and no scaling).
ArrayPtr termadopt(int ychn, ArrayPtr str, ArrayPtr LD, double dfm);
// The point-form record: str and Eth copied, Cth = diag(cthdiag) of size n,
// n the column count of str.
ArrayPtr termassemblepoint(int ychn, const mxArray* str, double cove, const mxArray* Eth,
                           double dfm, double cthdiag);

// A new factor from the arguments of termcreate(ychn, str [, default]) and
// termcreatepoint(ychn, str [, default]) (deflt null for none): the
// statistics or point form with the default letter's values ('a' when
// deflt is null).
ArrayPtr termcreate(const mxArray* ychn, const mxArray* str, const mxArray* deflt = nullptr);
ArrayPtr termcreatepoint(const mxArray* ychn, const mxArray* str, const mxArray* deflt = nullptr);

}  // namespace dyad

#endif
