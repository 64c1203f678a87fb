// Conversions of single records between their forms, on typed values: a
// factor or a matrix ARX component between its statistics and point forms,
// a point-form component split into a row of factors, and a row of
// point-form factors joined into one component. The dispatch over host
// records (cells, mixtures, the component and mixture conversions that
// chain these) is in mex/formsconvert.
//
// Each conversion makes its result as the creation of its form does
// (termcreate, termcreatepoint, comarx, membercreatepoint with the
// defaults of letter 'a', and their checks) and then copies the converted
// statistics into it value by value (copyinto), so a result has the shape
// the creation gives it. A predictor (type of the source 100 or more) gives
// a predictor.
#ifndef DYAD_MODEL_FORMS_CONVERT_H
#define DYAD_MODEL_FORMS_CONVERT_H

#include <vector>

#include "../factor/factor.h"
#include "component.h"

namespace dyad {

// Copies the values of src into dst, element by element, keeping dst's
// shape: nothing when either is empty, "copyfield: source and target
// different" when their element counts differ.
void copyinto(Matrix& dst, const Matrix& src);

// Type 1 or 101 to type 2 or 102. `bad` is the message for an LD that does
// not fit str.
PointFactor factortopoint(const Factor& f, const char* bad);
// Type 2 or 102 to 1 or 101 (an empty Cth with regressors stands for
// 1e10 * I).
Factor factortostats(const PointFactor& f, const char* bad);
// Type 13 or 113 to 14 or 114, and back.
PointComponent componenttopoint(const Component& c, const char* bad);
Component componenttostats(const PointComponent& c, const char* bad);

// A point-form component (type 14 or 114) split into ny factors in channel
// order, with the checks and messages of arxc2fac.
std::vector<PointFactor> splitcomponent(const PointComponent& c);

// Two or more point-form factors joined into one point-form component
// through their canonical form (re-triangularised, keeping the channel
// order, when a factor uses at delay 0 a channel modelled before it). Its
// Cth is the default c*I; the type is left to the caller.
PointComponent joinfactors(const std::vector<PointFactor>& facs);

// Whether the factors form a chain: factor k's structure is the first
// factor's structure from its column k on, that column naming factor k's
// channel.
bool ischain(const std::vector<PointFactor>& facs);

// The exact parameter covariance of a chain of ny factors whose first is
// f1 (in point form): its statistics restricted to the common regressors
// (the columns ny ... of its structure), in point form.
Matrix chaincovariance(const PointFactor& f1, std::size_t ny);

// The messages of the record conversion of a factor and of a component.
inline constexpr const char* A2A_FACTOR = "invalid factor record in arx2arx";
inline constexpr const char* A2A_COMPONENT = "invalid matrix ARX component in arx2arx";

}  // namespace dyad

#endif
