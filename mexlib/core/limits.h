// The limits of the toolbox, named in its messages ("see mexlib").
#ifndef DYAD_LIMITS_H
#define DYAD_LIMITS_H

// Distinct channels of a component's structure, held in a zero-terminated
// list of MAXCHN entries (so at most MAXCHN - 1 channels).
#define MAXCHN 100
// Factors per component (columns of coms): must be below MAXCOM.
#define MAXCOM 500
// Used factors of a mixture: must be below MAXFAC.
#define MAXFAC 500
// Length of the data vector buffer PSI, and the row limit of LD factors
// handled by the structure moves.
#define MAXPSI 500

#endif
