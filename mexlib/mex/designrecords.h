// Readers of the records the advisory design commands take: every field
// by name, every index checked against what it indexes. A record that is
// not what a command reads ends the command with a message that names the
// record and the field (as the user typed it: "Mix.Facs{2}.states.pEth").
#ifndef DYAD_MEX_DESIGNRECORDS_H
#define DYAD_MEX_DESIGNRECORDS_H

#include <string>
#include <vector>

#include "mex/boundary.h"
#include "model/design/riccati.h"
#include "model/design/weights.h"

namespace dyad {

// A number from an input (its first element), truncated toward zero;
// "<name> must be a number" for anything else (empty, not real, NaN, too
// large for an index).
int readindex(const mxArray* a, const char* name);

// A point-form factor (fields Eth, cove and states.pEth) laid over d state
// positions; `name` is how messages call it.
DesignFactor readdesignfactor(const mxArray* F, int d, const std::string& name);

// The system factor of component c at position i (1-based) of the mixture
// `Mix` (fields Facs and coms), laid over d positions.
DesignFactor readmixfactor(const mxArray* Mix, int c, int i, int d, const char* name);

// Checks that coms(c, i) of `Mix` names a factor of its Facs, without
// reading the factor.
void checkmixentry(const mxArray* Mix, int c, int i, const char* name);

// The system factors of components 1..ncom at positions 1..npos; each
// factor that coms names there is read once.
DesignMixture readdesignmix(const mxArray* Mix, int ncom, int npos, int d, const char* name);

// The ideal factor of position i (1-based): entry i of the cell Facs of
// the ideal `aMixu`.
DesignFactor readidealfactor(const mxArray* aMixu, int i, int d, const char* name);

// The kernel arguments of one kernel operation, (LD, lin, cst, c, i, ...,
// d): deep copies of LD, lin and cst (the operation changes them, the
// caller's arrays never), c, i and d truncated toward zero and checked:
// d >= 2, LD d x d, lin with ldlin rows and d-1 columns, 1 <= c <= ldlin,
// cst with at least c elements, 1 <= i <= d-1.
struct KernelArgs {
  ArrayPtr LD, lin, cst;
  int c = 0, i = 0, d = 0, ldlin = 0;
};
KernelArgs readkernelargs(const mxArray* LD, const mxArray* lin, const mxArray* cst,
                          const mxArray* c, const mxArray* i, const mxArray* d);
// Hands LD, lin, cst to the first nlhs (at most 3) output slots.
void returnkernel(KernelArgs& k, int nlhs, mxArray* plhs[]);

// The problem of planweights from the advisory mixture aMix (Facs, coms,
// dfcs, states with xxx or predicted, strc, idealchns) and the ideal aMixu
// (Facs, states with comconst, comkern and a tenth field whose columns give
// the length of the result). in.problem points into in's own members.
struct WeightsInputs {
  DesignMixture mix;
  std::vector<DesignFactor> ideals;
  WeightsProblem problem;
  WeightsInputs() = default;
  WeightsInputs(const WeightsInputs&) = delete;
  WeightsInputs& operator=(const WeightsInputs&) = delete;
  WeightsInputs& operator=(WeightsInputs&&) = default;
};
void readweights(const mxArray* aMix, const mxArray* aMixu, WeightsInputs& in);

// The modelled channels of an advisory mixture's states in position order:
// states.xxx, or states.predicted in a mixture that had to be rearranged;
// refused when neither is there or it is not a real matrix.
const mxArray* recordchannels(const mxArray* states);

// A field of a structure by name; "<name> has no field <field>" when it is
// missing (or `s` is not a structure).
const mxArray* needfieldbyname(const mxArray* s, const char* field, const std::string& name);

// A real double matrix field (possibly empty); "<name>.<field> must be a
// real matrix" otherwise.
const mxArray* needreal(const mxArray* s, const char* field, const std::string& name);

// The states record of a mixture or an ideal `name`: a non-empty
// structure, else "<name>.states must be a structure".
const mxArray* statesrecord(const mxArray* M, const std::string& name);

// The number of components of aMix, the length of aMix.dfcs: at least
// one and at most `most`.
std::size_t componentcount(const mxArray* aMix, std::size_t most);

// A real d x d matrix, copied; "<name> must be a real d x d matrix"
// otherwise.
std::vector<double> readkernel(const mxArray* K, int d, const std::string& name);

// The ideal's per-component starting values in aMixu.states: comconst
// (at least ncom numbers) and the cell comkern (at least ncom entries,
// whose kernels the caller reads).
struct IdealStarts {
  const mxArray* states;
  const double* comconst;
  const mxArray* comkern;
};
IdealStarts readidealstarts(const mxArray* aMixu, std::size_t ncom);

// Refuses a state structure `name` of more than MAXPSI columns (state
// positions). The state vector of the design is the data vector of a whole
// record (its entries, their older values and the constant), bounded as a
// component's data vector is; every kernel over it is a d x d array, so the
// readers check d before anything of that size is made.
void checkstatepositions(std::size_t d, const char* name);

}  // namespace dyad

#endif
