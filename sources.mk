# The sources and compiler flags of every build of the toolbox. Four builds
# read this one file: CMake (CMakeLists.txt), the Octave package
# (package/Makefile, run by pkg install), the MinGW-w64 check (Makefile) and
# the m-file build for MATLAB and Octave's mex (mfiles/dyadbuild.m).
#
# Every line is `NAME := words` (or a comment): the readers parse that form
# and nothing more. Paths are relative to the repository root (in the
# package: to its src folder); patterns are globs of one folder level each.

# The library: every source below mexlib/, compiled once and linked
# statically into each plug-in.
DYAD_LIBRARY := mexlib/*/*.cpp mexlib/*/*/*.cpp
# The commands: one plug-in per source, named after it.
DYAD_COMMANDS := commands/*.cpp
DYAD_INCLUDE := mexlib

# The language: C++17, double precision only.
DYAD_STANDARD := c++17
# Optimised builds (CMake's Release, the package, dyadbuild). The sanitizer
# build (CMake's Debug) leaves these out.
DYAD_OPTIMISE := -O3 -DNDEBUG
# No code reads errno after a maths function or relies on floating-point
# traps: without them sqrt is a single instruction and the compiler may
# evaluate both arms of a floating-point choice. The values are the same.
DYAD_MATH := -fno-math-errno -fno-trapping-math
# Warnings are errors in the builds of this repository. The package and
# dyadbuild leave -Werror out: a user's compiler may warn where ours does not.
DYAD_WARNINGS := -Wall -Wextra
DYAD_WERROR := -Werror
# Each plug-in exports mexFunction only, and keeps its own copy of the
# library and its globals (the host may load many plug-ins into one process).
DYAD_VISIBILITY := -fvisibility=hidden -fvisibility-inlines-hidden
DYAD_PLUGIN_LINK := -Wl,-Bsymbolic
