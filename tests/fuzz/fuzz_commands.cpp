// Coverage-guided fuzzing of every command through the own host.
//
// The input bytes are read as a recipe: which command, how many outputs,
// the globals DATA and TIME, and the argument list, built from numbers
// (ordinary, tiny, huge, NaN, Inf, type codes, limits), strings, cells,
// structures with the commands' own field names, and valid records made by
// the commands themselves with one field replaced. Every call must end
// cleanly: the process survives (AddressSanitizer and UBSan watch every
// access), the host sees no misuse, and nothing is left allocated.
//
// Built with libFuzzer (clang, -fsanitize=fuzzer) this is the fuzz target;
// built without it, the same file is a replay driver that runs the inputs
// named on its command line (the kept corpus), so every test run replays
// what the fuzzer once found.
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "hostapi.h"

namespace {

std::vector<std::string> commands;

struct Reader {
  const uint8_t* p;
  size_t n;
  unsigned byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  bool done() const { return n == 0; }
};

const double kinf = std::numeric_limits<double>::infinity();
const double values[] = {0,      1,     -1,   2,     3,     0.5,    -0.5,  1e-300, 1e300,
                         1e200,  NAN,   kinf, -kinf, 1e-16, 2.2e-16, 21,   22,     23,
                         24,     11,    12,   14,    19,    100,    101,   102,    105,
                         109,    114,   122,  500,   600,   2147483648.0, -2147483649.0,
                         0.999,  1000,  4.9e-324, 1.5, 7,   4,      5,     0.9,    -2,
                         1e-10,  0.1,   6,    10};
const size_t nvalues = sizeof values / sizeof values[0];

const char* const strings[] = {"a", "b", "e", "s", "x", "", "ychn", "/nonexistent/dyad.bin",
                               "/", ".", "LD", "abc"};
const char* const names[] = {"ychn", "str",  "dfm",   "type",  "LD",    "cove",   "Eth",
                             "Cth",  "Facs", "coms",  "dfcs",  "states", "Coms",  "reserved",
                             "ychns", "pEth", "pstr", "comaux", "mapping", "maxtd", "facs",
                             "modelled", "notmodelled", "workspace", "comlls", "comwgs",
                             "facwgs", "faceps", "mixll", "dfm0", "dfcs0", "kern", "strc",
                             "outs", "xxx", "idealchns", "method", "param", "state", "x"};
const size_t nnames = sizeof names / sizeof names[0];

double number(Reader& r) {
  unsigned b = r.byte();
  if (b < 0xf0) return values[b % nvalues];
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | r.byte();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

size_t extent(Reader& r) {
  unsigned b = r.byte();
  static const size_t big[] = {0, 1, 100, 501, 1001};
  if (b >= 0xf8) return big[b % 5];
  return b % 6;
}

mxArray* value(Reader& r, int depth);

mxArray* call1(const char* name, const std::vector<const mxArray*>& in) {
  dyadhost::CallResult c = dyadhost::call(name, 1, in);
  if (!c.ok) {
    for (mxArray* o : c.outputs)
      if (o) mxDestroyArray(o);
    return nullptr;
  }
  return c.outputs[0];
}

// A record made by the commands themselves, with one field possibly
// replaced by anything.
mxArray* record(Reader& r, int depth) {
  unsigned kind = r.byte() % 4;
  mxArray* ychn = mxCreateDoubleScalar(1 + r.byte() % 3);
  mxArray* str = mxCreateDoubleMatrix(2, 2, mxREAL);
  double* s = mxGetPr(str);
  s[0] = 1 + r.byte() % 3; s[1] = 1 + r.byte() % 2; s[2] = 0; s[3] = 1;
  mxArray* rec = nullptr;
  if (kind == 0 || kind == 1) {
    rec = call1(kind == 0 ? "termcreate" : "termcreatepoint", {ychn, str});
  } else {
    mxArray* f1 = call1("termcreate", {ychn, str});
    mxArray* two = mxCreateDoubleScalar(2);
    mxArray* f2 = call1("termcreate", {two, str});
    if (f1 && f2) {
      mxArray* facs = mxCreateCellMatrix(1, 2);
      mxSetCell(facs, 0, f1);
      mxSetCell(facs, 1, f2);
      f1 = f2 = nullptr;
      mxArray* coms = mxCreateDoubleMatrix(kind == 2 ? 1 : 2, 2, mxREAL);
      double* c = mxGetPr(coms);
      if (kind == 2) { c[0] = 1; c[1] = 2; } else { c[0] = 1; c[1] = 1; c[2] = 2; c[3] = 2; }
      mxArray* dfcs = mxCreateDoubleMatrix(1, kind == 2 ? 1 : 2, mxREAL);
      for (size_t i = 0; i < mxGetNumberOfElements(dfcs); ++i) mxGetPr(dfcs)[i] = 1 + i;
      rec = call1("blendbuild", {facs, coms, dfcs});
      mxDestroyArray(facs);
      mxDestroyArray(coms);
      mxDestroyArray(dfcs);
    }
    if (f1) mxDestroyArray(f1);
    if (f2) mxDestroyArray(f2);
    mxDestroyArray(two);
  }
  mxDestroyArray(ychn);
  mxDestroyArray(str);
  if (!rec) return mxCreateDoubleMatrix(0, 0, mxREAL);
  unsigned m = r.byte();
  int nf = mxGetNumberOfFields(rec);
  if (m < 0x80 && nf > 0) {
    int k = static_cast<int>(m) % nf;
    mxArray* old = mxGetFieldByNumber(rec, 0, k);
    mxSetFieldByNumber(rec, 0, k, value(r, depth + 1));
    if (old) mxDestroyArray(old);
  }
  return rec;
}

mxArray* value(Reader& r, int depth) {
  unsigned tag = r.byte() % 9;
  if (depth > 3 && (tag == 3 || tag == 4 || tag == 5)) tag = 0;
  switch (tag) {
    case 0:
      return mxCreateDoubleScalar(number(r));
    case 1: {
      size_t m = extent(r), n = extent(r);
      mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
      double* d = mxGetPr(a);
      unsigned fill = r.byte();
      for (size_t i = 0; i < m * n; ++i)
        d[i] = fill < 0x40 ? number(r) : static_cast<double>((i * 7 + fill) % 5) * 0.25 + (fill & 3);
      return a;
    }
    case 2:
      return mxCreateString(strings[r.byte() % (sizeof strings / sizeof strings[0])]);
    case 3: {
      size_t k = r.byte() % 4;
      mxArray* c = mxCreateCellMatrix(1, k);
      for (size_t i = 0; i < k; ++i) mxSetCell(c, i, value(r, depth + 1));
      return c;
    }
    case 4: {
      int k = static_cast<int>(r.byte() % 8);
      std::vector<const char*> fn;
      for (int i = 0; i < k; ++i) {
        const char* nm = names[r.byte() % nnames];
        if (std::find_if(fn.begin(), fn.end(), [&](const char* x) { return !std::strcmp(x, nm); }) ==
            fn.end())
          fn.push_back(nm);
      }
      mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(fn.size()), fn.data());
      for (size_t i = 0; i < fn.size(); ++i) mxSetFieldByNumber(s, 0, static_cast<int>(i), value(r, depth + 1));
      return s;
    }
    case 5:
      return record(r, depth);
    case 6: {
      unsigned b = r.byte() % 3;
      if (b == 0) return mxCreateLogicalScalar(true);
      mxArray* a = mxCreateNumericMatrix(1, 2, b == 1 ? mxINT32_CLASS : mxDOUBLE_CLASS,
                                         b == 1 ? mxREAL : mxCOMPLEX);
      return a;
    }
    case 7: {
      // a structure array of two elements
      const char* fn[] = {"ychn", "str"};
      return mxCreateStructMatrix(1, 2, 2, fn);
    }
    default:
      return mxCreateDoubleMatrix(0, 0, mxREAL);
  }
}

void fault(const char* what, const std::string& cmd, const std::string& detail) {
  std::fprintf(stderr, "fuzz: %s in %s: %s\n", what, cmd.c_str(), detail.c_str());
  std::abort();
}

void listcommands() {
  std::string dir = std::string(DYAD_SOURCE_DIR) + "/commands";
  DIR* d = opendir(dir.c_str());
  if (!d) {
    std::fprintf(stderr, "fuzz: cannot list %s\n", dir.c_str());
    std::exit(2);
  }
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() <= 4 || n.compare(n.size() - 4, 4, ".cpp") != 0) continue;
    // only commands whose plug-in is built beside the target
    std::string name = n.substr(0, n.size() - 4);
    std::ifstream plugin(std::string(DYAD_PLUGIN_DIR) + "/" + name + ".so");
    if (plugin) commands.push_back(name);
  }
  closedir(d);
  std::sort(commands.begin(), commands.end());
}

// A MATLAB function some commands call back; it does nothing here.
void nothing(int, mxArray*[], int, mxArray*[]) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dyadhost::setplugindir(DYAD_PLUGIN_DIR);
  dyadhost::registerfunction("iterplot", nothing);
  listcommands();
  // Load every plug-in before fuzzing starts, so that their coverage is
  // seen from the first input on.
  for (const std::string& c : commands) {
    dyadhost::CallResult r = dyadhost::call(c, 0, {});
    for (mxArray* o : r.outputs)
      if (o) mxDestroyArray(o);
  }
  dyadhost::clearlog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (commands.empty()) return 0;
  Reader r{data, size};
  long arrays0 = dyadhost::livearrays();
  dyadhost::clearglobals();
  dyadhost::clearlog();
  std::string cmd = commands[r.byte() % commands.size()];
  int nlhs = static_cast<int>(r.byte() % 4);
  unsigned g = r.byte();
  if (g & 1) {
    size_t m = 1 + r.byte() % 4, n = r.byte() % 3 == 0 ? extent(r) : 20 + r.byte() % 40;
    mxArray* d = mxCreateDoubleMatrix(m, n, mxREAL);
    double* x = mxGetPr(d);
    unsigned bad = r.byte();
    for (size_t i = 0; i < m * n; ++i) x[i] = std::sin(0.37 * static_cast<double>(i) + bad);
    if (bad < 0x20 && m > 0 && n > 0) x[bad % (m * n)] = number(r);
    dyadhost::setglobal("DATA", d);
    mxDestroyArray(d);
  }
  if (g & 2) {
    mxArray* t = (g & 4) ? value(r, 2) : mxCreateDoubleScalar(number(r));
    dyadhost::setglobal("TIME", t);
    mxDestroyArray(t);
  }
  if (g & 8) {
    mxArray* dbg = mxCreateDoubleScalar(2);
    dyadhost::setglobal("DEBUG", dbg);
    mxDestroyArray(dbg);
  }
  int nrhs = static_cast<int>(r.byte() % 7);
  std::vector<mxArray*> in;
  for (int i = 0; i < nrhs; ++i) in.push_back(value(r, 0));
  std::vector<const mxArray*> cin(in.begin(), in.end());
  dyadhost::CallResult res = dyadhost::call(cmd, nlhs, cin);
  if (res.misuse) fault("host misuse", cmd, res.message);
  if (res.leakedArrays || res.leakedBlocks)
    fault("leak", cmd, std::to_string(res.leakedArrays) + " arrays, " + std::to_string(res.leakedBlocks) + " blocks");
  if (!res.ok && res.message.empty()) fault("error without a message", cmd, res.id);
  for (mxArray* o : res.outputs)
    if (o) mxDestroyArray(o);
  for (mxArray* a : in) mxDestroyArray(a);
  dyadhost::clearglobals();
  if (dyadhost::livearrays() != arrays0) fault("arrays left alive", cmd, std::to_string(dyadhost::livearrays() - arrays0));
  return 0;
}

#ifndef DYAD_LIBFUZZER
// Replay driver: runs every file named on the command line (or every file of
// a folder so named) through the target.
int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  long n = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> files;
    if (DIR* d = opendir(argv[i])) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') files.push_back(std::string(argv[i]) + "/" + e->d_name);
      closedir(d);
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(argv[i]);
    }
    for (const std::string& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++n;
    }
  }
  std::printf("fuzz replay: %ld inputs, every call ended cleanly\n", n);
  return 0;
}
#endif
