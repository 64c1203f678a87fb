/* The MEX operations of the toolbox's own host.
 *
 * The commands are written against the MEX interface. This header declares
 * the part of that interface the toolbox uses, with MATLAB's documented
 * semantics, so that every command builds and runs without an interpreter:
 * the unit tests load the command plug-ins by name and call them through
 * testhost/hostapi.h. Built against GNU Octave, the commands include Octave's
 * own mex.h instead.
 */
#ifndef DYAD_OWN_HOST_MEX_H
#define DYAD_OWN_HOST_MEX_H

#include <cstddef>
#include <cstdint>

// Declares the calls through which a command plug-in reads its inputs, builds its outputs and
// reports errors, all as C functions over an opaque array handle. A call enters at mexFunction
// with borrowed inputs, queries them with the mxIs* and mxGet* calls, creates results with
// mxCreate* and leaves them in plhs. Containers take over the arrays put into them, so each array
// has one owner at a time. The host counts arrays and blocks left behind.
#define DYAD_OWN_HOST 1
#define DYAD_HOST_API __attribute__((visibility("default")))

// Only the tag is declared, so commands hold pointers and reach the contents through the calls
// below.
typedef struct dyad_mxarray mxArray;
typedef std::size_t mwSize;
typedef std::size_t mwIndex;
// One byte per character, where MATLAB's own mxChar has 16 bits; code that walks raw character
// data must not assume a width.
typedef char mxChar;
typedef unsigned char mxLogical;

// Values follow position: mxDOUBLE_CLASS is 6 and mxINT32_CLASS is 12. Inserting an entry
// renumbers those after it, so host and plug-ins must then be rebuilt together.
typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

extern "C" {

// Defined by each plug-in, not by the host. C linkage keeps the name unmangled, the same in every
// plug-in. plhs has a slot even when nlhs is 0, so plhs[0] may be filled.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Messages. mexErrMsgTxt and mexErrMsgIdAndTxt end the command. */
DYAD_HOST_API void mexErrMsgTxt(const char* text);
// fmt is a printf format, so text of unknown content goes through "%s". Control does not come
// back; free temporary blocks and arrays before the call.
DYAD_HOST_API void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...);
DYAD_HOST_API void mexWarnMsgTxt(const char* text);
DYAD_HOST_API void mexWarnMsgIdAndTxt(const char* id, const char* fmt, ...);
DYAD_HOST_API int mexPrintf(const char* fmt, ...);
DYAD_HOST_API const char* mexFunctionName(void);

/* Workspace variables: only the "global" space is kept by this host. */
DYAD_HOST_API const mxArray* mexGetVariablePtr(const char* space, const char* name);
// Returns a copy that the caller owns, while mexGetVariablePtr gives a read-only view.
DYAD_HOST_API mxArray* mexGetVariable(const char* space, const char* name);
DYAD_HOST_API int mexPutVariable(const char* space, const char* name, const mxArray* value);
DYAD_HOST_API int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                                const char* name);

/* Creation and destruction. */
DYAD_HOST_API mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
DYAD_HOST_API mxArray* mxCreateDoubleScalar(double value);
DYAD_HOST_API mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls,
                                             mxComplexity flag);
DYAD_HOST_API mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls,
                                            mxComplexity flag);
DYAD_HOST_API mxArray* mxCreateLogicalScalar(mxLogical value);
DYAD_HOST_API mxArray* mxCreateString(const char* text);
DYAD_HOST_API mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
DYAD_HOST_API mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims);
DYAD_HOST_API mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields,
                                            const char** names);
DYAD_HOST_API mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields,
                                           const char** names);
DYAD_HOST_API mxArray* mxDuplicateArray(const mxArray* a);
// Also destroys the cells or field values inside, so an array already stored in a container must
// not be destroyed on its own.
DYAD_HOST_API void mxDestroyArray(mxArray* a);

/* Memory. */
DYAD_HOST_API void* mxCalloc(std::size_t n, std::size_t size);
// Unlike mxCalloc, leaves the memory uninitialised.
DYAD_HOST_API void* mxMalloc(std::size_t n);
DYAD_HOST_API void mxFree(void* p);

/* Classes and shapes. */
DYAD_HOST_API mxClassID mxGetClassID(const mxArray* a);
DYAD_HOST_API bool mxIsNumeric(const mxArray* a);
DYAD_HOST_API bool mxIsDouble(const mxArray* a);
DYAD_HOST_API bool mxIsComplex(const mxArray* a);
DYAD_HOST_API bool mxIsSparse(const mxArray* a);
DYAD_HOST_API bool mxIsLogical(const mxArray* a);
DYAD_HOST_API bool mxIsChar(const mxArray* a);
DYAD_HOST_API bool mxIsStruct(const mxArray* a);
DYAD_HOST_API bool mxIsCell(const mxArray* a);
DYAD_HOST_API bool mxIsEmpty(const mxArray* a);
DYAD_HOST_API bool mxIsScalar(const mxArray* a);
DYAD_HOST_API std::size_t mxGetM(const mxArray* a);
DYAD_HOST_API std::size_t mxGetN(const mxArray* a);
// Changes the recorded row count only; the data is neither moved nor resized.
DYAD_HOST_API void mxSetM(mxArray* a, mwSize m);
DYAD_HOST_API void mxSetN(mxArray* a, mwSize n);
DYAD_HOST_API mwSize mxGetNumberOfDimensions(const mxArray* a);
DYAD_HOST_API const mwSize* mxGetDimensions(const mxArray* a);
DYAD_HOST_API std::size_t mxGetNumberOfElements(const mxArray* a);

/* Numbers. */
DYAD_HOST_API double* mxGetPr(const mxArray* a);
// Elements lie column by column: with m rows, zero-based (i, j) is at i + j*m, so (1, 2) in a
// 2-by-3 array is element 5.
DYAD_HOST_API void* mxGetData(const mxArray* a);
DYAD_HOST_API double mxGetScalar(const mxArray* a);
DYAD_HOST_API mxLogical* mxGetLogicals(const mxArray* a);
DYAD_HOST_API bool mxIsNaN(double v);
DYAD_HOST_API bool mxIsInf(double v);
DYAD_HOST_API bool mxIsFinite(double v);
DYAD_HOST_API double mxGetNaN(void);
DYAD_HOST_API double mxGetInf(void);
DYAD_HOST_API double mxGetEps(void);

/* Structures. */
DYAD_HOST_API int mxGetNumberOfFields(const mxArray* s);
DYAD_HOST_API const char* mxGetFieldNameByNumber(const mxArray* s, int k);
// Gives -1 for an absent field; test for it before using the number as an index.
DYAD_HOST_API int mxGetFieldNumber(const mxArray* s, const char* name);
DYAD_HOST_API mxArray* mxGetFieldByNumber(const mxArray* s, mwIndex i, int k);
// Takes ownership of v but does not free the value it replaces; fetch and destroy the old one, or
// it leaks.
DYAD_HOST_API void mxSetFieldByNumber(mxArray* s, mwIndex i, int k, mxArray* v);
DYAD_HOST_API mxArray* mxGetField(const mxArray* s, mwIndex i, const char* name);
DYAD_HOST_API void mxSetField(mxArray* s, mwIndex i, const char* name, mxArray* v);
DYAD_HOST_API int mxAddField(mxArray* s, const char* name);

/* Cells. */
DYAD_HOST_API mxArray* mxGetCell(const mxArray* c, mwIndex i);
DYAD_HOST_API void mxSetCell(mxArray* c, mwIndex i, mxArray* v);

/* Text. */
DYAD_HOST_API int mxGetString(const mxArray* a, char* buffer, mwSize size);
// The returned text is a new block that the caller releases with mxFree.
DYAD_HOST_API char* mxArrayToString(const mxArray* a);

}  // extern "C"

#endif
