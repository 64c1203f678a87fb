// launcher: opens, through the Windows shell, the file that the key "FILE"
// of the section "autorun" of the autorun.inf beside the program names.
// It reads no command line and no environment, waits for nothing and
// always ends with exit code 0. Its one window is the message box for a
// FILE value that no file name can be (a quote, <, >, | or a control
// character in it).
#include <windows.h>
#include <shellapi.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "launchpath.h"

namespace {

// The full path of the running executable; empty when the system gives none.
std::string ownpath() {
  std::vector<char> buf(MAX_PATH + 1);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    // A full buffer means the path was cut short; try again with more room.
    if (n < buf.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return std::string(buf.data(), n);
    if (buf.size() > 32768) return std::string();
    buf.resize(buf.size() * 2);
  }
}

// The value of key "FILE" of section "autorun" in the file, "" when missing.
// A value longer than any path the shell may be given is of no use; the
// buffer is large enough to tell such a value from a usable one.
std::string readtarget(const std::string& inifile) {
  std::vector<char> buf(4 * launcher::MAXTARGET);
  const DWORD n = GetPrivateProfileStringA("autorun", "FILE", "", buf.data(),
                                           static_cast<DWORD>(buf.size()), inifile.c_str());
  return std::string(buf.data(), n < buf.size() ? n : 0);
}

void launch() {
  const std::string dir = launcher::programdir(ownpath());
  if (dir.empty()) return;
  const std::string value = readtarget(launcher::configfile(dir));
  // A value no file name can be is never handed to the shell, which could
  // read it as more than one name; the user is told, as for a missing file.
  if (launcher::forbiddenname(value)) {
    MessageBoxA(nullptr, launcher::missingmessage(value).c_str(), "launcher",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return;
  }
  std::string target;
  if (!launcher::completetarget(dir, value, target)) return;
  // The file's default action may be carried out by a shell extension, which
  // needs COM on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr, "", SW_SHOW);
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Out of memory for a string is the only failure that could throw; it
  // ends the program like any other: quietly, with exit code 0.
  try {
    launch();
  } catch (...) {
  }
  return 0;
}
