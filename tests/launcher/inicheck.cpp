// Under Windows (here: Wine), reads a table of INI texts both with the
// system's profile reader (GetPrivateProfileStringA) and with the launcher's
// portable reader, and reports every look-up where the two differ. Exit
// code 0 when all agree, 1 otherwise, 2 when a file cannot be written.
#include <windows.h>

#include <cstdio>
#include <string>

#include "inifile.h"

namespace {

// One row gives a whole INI text and one look-up in it. No expected value is stored: the system
// reader's answer is the reference, so a new row needs no result worked out by hand.
struct Case {
  const char* text;
  const char* section;
  const char* key;
};

// Several rows differ in a single detail, such as quotes, blanks, line ends or a repeated section,
// so that a reported difference points at one parsing rule.
const Case CASES[] = {
    {"[autorun]\r\nFILE=setup.exe\r\n", "autorun", "FILE"},
    {"[AutoRun]\r\nfile=setup.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=setup.exe\r\n", "AUTORUN", "FiLe"},
    {"  [autorun]  \r\n  FILE  =  setup.exe  \r\n", "autorun", "FILE"},
    {"\t[autorun]\t\r\n\tFILE\t=\tsetup.exe\t\r\n", "autorun", "FILE"},
    {"[ autorun ]\r\nFILE=setup.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\"my setup.exe\"\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE='my setup.exe'\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\"setup.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\"setup.exe'\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\" setup.exe \"\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\"\"\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\"\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=a\"b\"c\r\n", "autorun", "FILE"},
    {"[autorun]\r\n;FILE=no.exe\r\nFILE=yes.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\n  ; FILE=no.exe\r\nFILE=yes.exe\r\n", "autorun", "FILE"},
    {"; a comment\r\n[autorun]\r\n; another\r\nFILE=yes.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=a.exe ; not a comment\r\n", "autorun", "FILE"},
    {"[autorun]\r\n#FILE=no.exe\r\nFILE=yes.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=one.exe\r\nFILE=two.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nicon=a.ico\r\n[other]\r\nFILE=x.exe\r\n[autorun]\r\nFILE=second.exe\r\n",
     "autorun", "FILE"},
    {"[autorun]\r\nFILE=first.exe\r\n[autorun]\r\nFILE=second.exe\r\n", "autorun", "FILE"},
    {"FILE=x.exe\r\n[autorun]\r\nicon=a.ico\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE =   \r\n", "autorun", "FILE"},
    {"[autorun]\nFILE=lf.exe\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=last.exe", "autorun", "FILE"},
    {"[autorun]\r\nicon=a.ico\r\nlabel=Dyad\r\nopen=x.exe\r\nFILE=setup.exe\r\n", "autorun",
     "FILE"},
    {"[autorun]\r\nicon=a.ico\r\nlabel=Dyad\r\nopen=x.exe\r\nFILE=setup.exe\r\n", "autorun",
     "label"},
    {"[autorun]\r\nicon=a.ico\r\n", "autorun", "FILE"},
    {"[other]\r\nFILE=x.exe\r\n", "autorun", "FILE"},
    {"[autorun] ; main\r\nFILE=x.exe\r\n", "autorun", "FILE"},
    {"[autorun\r\nFILE=x.exe\r\n", "autorun", "FILE"},
    {"[auto]run]\r\nFILE=x.exe\r\n", "auto]run", "FILE"},
    {"[auto]run]\r\nFILE=x.exe\r\n", "auto", "FILE"},
    {"[autorun]\r\nFILE=a=b.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\n=x.exe\r\nFILE=y.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nF ILE=x.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE X=x.exe\r\n", "autorun", "FILE X"},
    {"[autorun]\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\vff.exe\f\r\n", "autorun", "FILE"},
    {"[autorun]\n\rFILE=lfcr.exe\n\r", "autorun", "FILE"},
    {"[autorun]\rFILE=cr.exe\r", "autorun", "FILE"},
    {"[autorun]\r\nFILE=  \"  q.exe\t\"  \r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE\r\nFILE=after.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\n[autorun]\r\nFILE=second.exe\r\n", "autorun", "FILE"},
    {"[]\r\nFILE=x.exe\r\n[autorun]\r\nFILE=y.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=x.exe\r\n", " autorun ", " FILE "},
    {"", "autorun", "FILE"},
    {"\r\n\r\n[autorun]\r\n\r\n\r\nFILE=gaps.exe\r\n\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=docs\\index.htm\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=..\\other\\run.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=\\\\server\\share\\run.exe\r\n", "autorun", "FILE"},
    {"[autorun]\r\nFILE=0123456789012345678901234567890123456789012345678901234567890123456789"
     "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567.exe"
     "\r\n",
     "autorun", "FILE"},
};

// Spells out line ends and tabs so that a report stays on one line: the three characters a, CR, LF
// become the five characters a\r\n. Other characters, backslash and vertical tab included, pass
// unchanged.
std::string shown(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

}  // namespace

int main() {
  char full[MAX_PATH + 1] = {0};
  // The profile functions look for a bare file name in the Windows directory, not in the current
  // one, so the system reader must get a full path.
  const DWORD n = GetFullPathNameA("inicheck.ini", MAX_PATH, full, nullptr);
  // Zero means failure. When the buffer is too small the call returns the size it needs, so a
  // large result also means that the path was not stored.
  if (n == 0 || n >= MAX_PATH) return 2;
  // No text in the table contains this string, so a key that was not found can be told from one
  // with an empty value.
  const char* def = "<default>";
  int differ = 0;
  for (const Case& c : CASES) {
    // Binary mode keeps the bytes as the row gives them; text mode would write LF as CR LF and
    // spoil the rows about line ends. Opening also empties the file left by the previous row.
    std::FILE* f = std::fopen(full, "wb");
    if (!f) return 2;
    const std::string text = c.text;
    // Closing flushes the buffered text, so it has to succeed before the system reader opens the
    // file by name.
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
      return 2;
    // The longest value in the table is under 300 characters, so the system's result is not cut
    // short here.
    char buf[2048];
    const DWORD got = GetPrivateProfileStringA(c.section, c.key, def, buf, sizeof buf, full);
    // The returned count leaves out the closing zero, so it is exactly the length of the value.
    const std::string system(buf, got);
    // This reader parses the text in memory, the system's parses the same bytes from the file.
    const std::string own = launcher::inivalue(text, c.section, c.key, def);
    // The comparison is exact: a difference in case, quotes or outer blanks counts.
    if (system != own) {
      ++differ;
      std::printf("differ: [%s] %s in \"%s\": system \"%s\", own \"%s\"\n", c.section, c.key,
                  shown(text).c_str(), shown(system).c_str(), shown(own).c_str());
    }
  }
  // All rows share one file, so it is removed once, after the last look-up.
  DeleteFileA(full);
  std::printf("%d of %d look-ups differ\n", differ, static_cast<int>(sizeof CASES / sizeof CASES[0]));
  return differ == 0 ? 0 : 1;
}
