// The launcher's path handling, free of any platform call: the program
// directory from the executable's own path, the name of the information
// file, and the completion of the target that the shell is given.
#pragma once

#include <cstddef>
#include <string>

namespace launcher {

// The longest path handed to the shell (its buffer holds this many
// characters and the terminating zero).
constexpr std::size_t MAXTARGET = 256;

// The directory part of a full executable path, with its closing separator:
// everything up to and including the last backslash, slash or drive colon
// ("C:\dist\launcher.exe" gives "C:\dist\"). A name without any of them has
// no directory part: the empty string.
std::string programdir(const std::string& exepath);

// The information file beside the program: dir followed by "autorun.inf".
std::string configfile(const std::string& dir);

// A target is used as it stands when it begins with a backslash (the root
// of the current drive, or a network path) or has a colon as its second
// character (a drive letter); anything else is relative to the program
// directory.
bool iscomplete(const std::string& target);

// True when target holds a character no Windows file name holds: a double
// quote, <, >, | or a control character (codes 1 to 31). Handed to the
// shell, such a value could be read as more than one file name (FILE=run.bat"
// & "other.exe starts a second program), so it is never handed over.
bool forbiddenname(const std::string& target);

// The text of the message box shown for a target that names no file the
// launcher can start: the one the Windows shell shows for a missing file,
// with the target quoted (each control character shown as '?').
std::string missingmessage(const std::string& target);

// The path to hand to the shell for target read from the information file
// of a program in dir: target itself when complete, else dir + target, with
// nothing normalised. Returns false, with path cleared, when there is
// nothing to start: an empty target, a target holding a zero character or a
// forbidden one (forbiddenname), or a result longer than MAXTARGET
// characters.
bool completetarget(const std::string& dir, const std::string& target, std::string& path);

}  // namespace launcher
