// Default statistics and the creation of factors, on typed values.
#ifndef DYAD_MODEL_FACTOR_CREATE_H
#define DYAD_MODEL_FACTOR_CREATE_H

#include <string>

#include "factor.h"

namespace dyad {

// Default statistics of a type letter: writes the values the letter sets
// through a, b and c and leaves the others untouched. Letter 'e' sets
// a = 3, b = 3, c = 10 (its three values, in order). Unknown letters and
// 'm' end the command with their messages.
void termdefaults(char letter, double* a, double* b, double* c);

// The values of the creation commands: a (variance of each coefficient),
// b (noise variance) and c (prior degrees of freedom) of letter 'a',
// overwritten by the first character of `letter` when it is given (an
// empty text counts as the character 0, an unknown letter).
struct Defaults {
  double a = 0.0, b = 0.0, c = 0.0;
};
Defaults creationdefaults(const std::string* letter);

// The integer value of a record's number: truncation toward zero, refused
// with `message` when it is not finite or does not fit an int.
int truncint(double v, const char* message);

// The checks of termcreate on its arguments, in its order: str (empty or
// two rows) holds no negative element, ychn truncates to a natural number;
// then the checks every creation makes (see checkregressors). Returns the
// channel.
int checkfactorargs(double ychn, const Matrix& str);

// Two columns of str that name the same regressor (channel and whole
// delay, or a constant of the same value) are refused with a message that
// names both: their coefficients could not be told apart.
void checkdistinctregressors(const Matrix& str);

// What learning would refuse later is refused when a factor is made: more
// regressors than the data vector holds, and the factor's own channel at
// delay 0.
void checkregressors(int ychn, const Matrix& str);

// The statistics-form factor: D_0 = b*c, D_i = 1/a, L = 0, dfm = c.
Factor createfactor(int ychn, const Matrix& str, const Defaults& d);
// The point form: cove = b, Eth = 0 (1 x n), Cth = a*I, dfm = c.
PointFactor createpointfactor(int ychn, const Matrix& str, const Defaults& d);

// The statistics-form factor of (str, LD, dfm): type 1, LD(0,0) multiplied
// by dfm (assemble) or LD taken as it is (adopt).
Factor assemblefactor(int ychn, Matrix str, Matrix LD, double dfm);
Factor adoptfactor(int ychn, Matrix str, Matrix LD, double dfm);
// The point-form factor: type 2, Cth = diag(cthdiag) of order n, n the
// column count of str.
PointFactor assemblepointfactor(int ychn, Matrix str, double cove, Matrix Eth, double dfm,
                                double cthdiag);

}  // namespace dyad

#endif
