// Canonical forms: the joint model of a component's channels as
// simultaneous equations with independent noises, over one list of
// variables (the channels at the current time, then the regressors).
// Conversions from a point-form matrix ARX component and from a row of
// point-form factors, back to a point-form matrix ARX component, and the
// re-triangularisation that puts chosen channels last (their marginal
// model). Each checks the shapes it relies on and ends the command with a
// message otherwise.
#ifndef DYAD_MODEL_FORMS_CANONICAL_H
#define DYAD_MODEL_FORMS_CANONICAL_H

#include <vector>

#include "../factor/factor.h"
#include "component.h"

namespace dyad {

// The canonical form of a point-form component: Eth = [-Li, Li*Eth] with
// Li the inverse of L', L the unit lower triangle packed in cove; cove its
// diagonal; type 19, or 119 for a type of 100 or more.
Canonical tonormal(const PointComponent& c);

// The checks shapemembernormal makes on one point-form factor (type 2 or
// 102, Eth one value per column of str, every column a channel >= 0 at a
// delay 0 ... 999, channel 0 only as the constant (0, 1)).
void checkmemberfactor(const PointFactor& f);

// The canonical form of a row of point-form factors, in their order; chain
// (when not null) receives 1 when no factor uses, at delay 0, a channel
// modelled by itself or by a factor before it, else 0.
Canonical membernormal(const std::vector<PointFactor>& facs, int* chain);

// The checks of a canonical form: ny >= 1 equations over ncol >= ny
// variables, a 1 x ny ychns, str of ncol columns, ny x ny cove.
void checkcanonical(const Canonical& k);

// The point-form component of a canonical form: -Ai*B as Eth, the packed
// -Ai' below the diagonal of cove, Cth the default c*I (A, B the channel
// and regressor columns of Eth, Ai the inverse of A's upper triangle).
PointComponent fromnormal(const Canonical& k);

// The canonical form re-triangularised so that the channels of sel come
// last, in the order they have in sel (each must be a channel of k).
Canonical reducenormal(const Canonical& k, const std::vector<double>& sel);

// Exchanges columns i and j (1-based) of the m x n column-major array a;
// "col index exceeds dimension of the matrix" when i or j exceeds n.
void swapcols(double* a, std::size_t m, std::size_t n, std::size_t i, std::size_t j);
// b (m x n, the size of a) := the reciprocals of a's diagonal, zeros
// elsewhere.
void diaginv(const double* a, std::size_t m, std::size_t n, double* b);

}  // namespace dyad

#endif
