// A console program for the launcher's test under Wine: started, it writes
// into marker.txt beside itself the word "started", its own full path and
// the number of its command-line arguments, one per line, so that the test
// can tell which copy was started and that it was given no parameters.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char**) {
  char path[MAX_PATH + 1] = {0};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  std::string own(path, n);
  const std::string marker = own.substr(0, own.find_last_of('\\') + 1) + "marker.txt";
  // Written under another name and renamed, so that the test never reads a
  // half-written marker.
  const std::string part = marker + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return 3;
  std::fprintf(f, "started\n%s\n%d\n", own.c_str(), argc - 1);
  if (std::fclose(f) != 0) return 4;
  return MoveFileA(part.c_str(), marker.c_str()) ? 0 : 5;
}
