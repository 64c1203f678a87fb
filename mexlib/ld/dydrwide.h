// The reduction's phases for factors of any size (see dydr.h): ldpivots
// and ldapplygains use them beyond their fixed-size kernels.
#ifndef DYAD_LD_DYDRWIDE_H
#define DYAD_LD_DYDRWIDE_H

namespace dyad {

// ldpivots for any n.
void widepivots(const double* LD, const double* d, double* c, int n);
// ldapplygains for any n up to MAXPSI.
void widegains(double* LD, const double* d, const double* gain, int n);

}  // namespace dyad

#endif
