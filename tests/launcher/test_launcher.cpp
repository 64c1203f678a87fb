// The launcher's portable core: the program directory, the completion of
// the target, and the INI look-up, each against values worked out by hand.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inifile.h"
#include "launchpath.h"

namespace {

using launcher::completetarget;
using launcher::configfile;
using launcher::inivalue;
using launcher::iscomplete;
using launcher::MAXTARGET;
using launcher::programdir;

struct DirCase {
  const char* exe;
  const char* dir;
};

TEST(LauncherPath, ProgramDirectoryKeepsItsClosingSeparator) {
  const DirCase cases[] = {
      {"C:\\dist\\launcher.exe", "C:\\dist\\"},
      {"C:\\launcher.exe", "C:\\"},
      {"C:\\a b\\c.d\\launcher.exe", "C:\\a b\\c.d\\"},
      {"\\\\server\\share\\dist\\launcher.exe", "\\\\server\\share\\dist\\"},
      {"C:/dist/launcher.exe", "C:/dist/"},
      {"C:launcher.exe", "C:"},
      {"launcher.exe", ""},
      {"", ""},
  };
  for (const DirCase& c : cases) EXPECT_EQ(programdir(c.exe), c.dir) << c.exe;
  EXPECT_EQ(configfile("C:\\dist\\"), "C:\\dist\\autorun.inf");
}

struct TargetCase {
  const char* target;
  const char* path;  // what the shell receives for a program in C:\dist\ .
};

TEST(LauncherPath, RelativeTargetsGetTheProgramDirectoryOthersStayUnchanged) {
  const TargetCase cases[] = {
      {"setup.exe", "C:\\dist\\setup.exe"},
      {"docs\\index.htm", "C:\\dist\\docs\\index.htm"},
      {"..\\other\\run.exe", "C:\\dist\\..\\other\\run.exe"},
      {".\\run.exe", "C:\\dist\\.\\run.exe"},
      {"D:\\run.exe", "D:\\run.exe"},
      {"\\run.exe", "\\run.exe"},
      {"\\\\server\\share\\run.exe", "\\\\server\\share\\run.exe"},
      {"d:run.exe", "d:run.exe"},
      {"a", "C:\\dist\\a"},
      {"\\", "\\"},
      {"x:", "x:"},
      // Only a backslash first or a colon second makes a target complete.
      {"/run.exe", "C:\\dist\\/run.exe"},
      {":run.exe", "C:\\dist\\:run.exe"},
      {"ab:run.exe", "C:\\dist\\ab:run.exe"},
      {" D:\\run.exe", "C:\\dist\\ D:\\run.exe"},
  };
  for (const TargetCase& c : cases) {
    std::string path = "stale";
    EXPECT_TRUE(completetarget("C:\\dist\\", c.target, path)) << c.target;
    EXPECT_EQ(path, c.path) << c.target;
    EXPECT_EQ(iscomplete(c.target), std::string(c.path) == c.target) << c.target;
  }
}

TEST(LauncherPath, NothingToStartForAnEmptyTarget) {
  std::string path = "stale";
  EXPECT_FALSE(completetarget("C:\\dist\\", "", path));
  EXPECT_EQ(path, "");
  EXPECT_FALSE(iscomplete(""));
  path = "stale";
  EXPECT_FALSE(completetarget("C:\\dist\\", std::string("run\0.exe", 8), path));
  EXPECT_EQ(path, "");
}

TEST(LauncherPath, CompletedPathsUpToTheLimitOnly) {
  const std::string dir = "C:\\dist\\";  // 8 characters
  ASSERT_EQ(MAXTARGET, 256u);
  std::string path;
  // Relative: the limit holds for the directory and the target together.
  const std::string fits(256 - 8, 'r');
  EXPECT_TRUE(completetarget(dir, fits, path));
  EXPECT_EQ(path.size(), 256u);
  EXPECT_EQ(path, dir + fits);
  EXPECT_FALSE(completetarget(dir, fits + "r", path));
  EXPECT_EQ(path, "");
  // Complete: the target alone.
  const std::string full = "D:\\" + std::string(253, 'f');
  EXPECT_TRUE(completetarget(dir, full, path));
  EXPECT_EQ(path, full);
  EXPECT_FALSE(completetarget(dir, full + "f", path));
  EXPECT_FALSE(completetarget(dir, "\\" + std::string(256, 'f'), path));
  EXPECT_TRUE(completetarget(dir, "\\" + std::string(255, 'f'), path));
  // A long directory alone can push a short target over the limit.
  EXPECT_FALSE(completetarget("C:\\" + std::string(250, 'd') + "\\", "run.exe", path));
}

TEST(LauncherPath, ValuesNoFileNameHoldsAreRefused) {
  // Every character a Windows file name cannot hold and a value may carry:
  // the double quote, <, >, | and the control characters 1 to 31.
  std::string forbidden = "\"<>|";
  for (int c = 1; c <= 31; ++c) forbidden += static_cast<char>(c);
  std::string path;
  for (char c : forbidden) {
    for (const std::string& t : {std::string(1, c) + "run.exe", "run" + std::string(1, c) + ".exe",
                                 "run.exe" + std::string(1, c)}) {
      EXPECT_TRUE(launcher::forbiddenname(t)) << static_cast<int>(c);
      path = "stale";
      EXPECT_FALSE(completetarget("C:\\dist\\", t, path)) << static_cast<int>(c);
      EXPECT_EQ(path, "");
    }
  }
  // The characters around them, and those of ordinary names, pass.
  for (int c = 32; c < 256; ++c) {
    if (forbidden.find(static_cast<char>(c)) != std::string::npos) continue;
    const std::string t = "run" + std::string(1, static_cast<char>(c)) + ".exe";
    EXPECT_FALSE(launcher::forbiddenname(t)) << c;
    EXPECT_TRUE(completetarget("C:\\dist\\", t, path)) << c;
  }
  EXPECT_FALSE(launcher::forbiddenname("..\\other dir\\run (2).exe"));
  EXPECT_EQ(launcher::missingmessage("run.bat\" & \"x.exe"),
            "Windows cannot find 'run.bat\" & \"x.exe'. Make sure you typed the name correctly, "
            "and then try again.");
  EXPECT_EQ(launcher::missingmessage(std::string("a\tb\x1b") + "c"),
            "Windows cannot find 'a?b?c'. Make sure you typed the name correctly, and then try again.");
}

struct IniCase {
  const char* text;
  const char* section;
  const char* key;
  const char* value;  // "?" stands for the default
};

TEST(LauncherIni, ReadsLikeTheProfileFunctions) {
  const IniCase cases[] = {
      {"[autorun]\r\nFILE=setup.exe\r\n", "autorun", "FILE", "setup.exe"},
      {"[AutoRun]\r\nfile=setup.exe\r\n", "autorun", "FILE", "setup.exe"},
      {"[autorun]\r\nFILE=setup.exe\r\n", "AUTORUN", "FiLe", "setup.exe"},
      {"  [ autorun ]  \r\n \t FILE \t=  setup.exe \t\r\n", "autorun", "FILE", "setup.exe"},
      {"[autorun]\nFILE=lf.exe", "autorun", "FILE", "lf.exe"},
      {"[autorun]\rFILE=cr.exe\r", "autorun", "FILE", "cr.exe"},
      {"[autorun]\r\nFILE=\"my setup.exe\"\r\n", "autorun", "FILE", "my setup.exe"},
      {"[autorun]\r\nFILE='my setup.exe'\r\n", "autorun", "FILE", "my setup.exe"},
      {"[autorun]\r\nFILE= \" in.exe \" \r\n", "autorun", "FILE", " in.exe "},
      {"[autorun]\r\nFILE=\"half.exe\r\n", "autorun", "FILE", "\"half.exe"},
      {"[autorun]\r\nFILE=\"mixed.exe'\r\n", "autorun", "FILE", "\"mixed.exe'"},
      {"[autorun]\r\nFILE=\"\r\n", "autorun", "FILE", "\""},
      {"[autorun]\r\nFILE=\"\"\r\n", "autorun", "FILE", ""},
      {"[autorun]\r\n;FILE=no.exe\r\n  ; FILE=no.exe\r\nFILE=yes.exe\r\n", "autorun", "FILE",
       "yes.exe"},
      {"[autorun]\r\nFILE=a.exe ; kept\r\n", "autorun", "FILE", "a.exe ; kept"},
      {"[autorun]\r\nFILE=one.exe\r\nFILE=two.exe\r\n", "autorun", "FILE", "one.exe"},
      {"[autorun]\r\nFILE\r\nFILE=after.exe\r\n", "autorun", "FILE", "?"},
      {"[autorun]\r\nFILE=\r\n", "autorun", "FILE", ""},
      {"[autorun]\r\nFILE=a=b.exe\r\n", "autorun", "FILE", "a=b.exe"},
      // Only the first section of the name is searched.
      {"[autorun]\r\nicon=a.ico\r\n[autorun]\r\nFILE=second.exe\r\n", "autorun", "FILE", "?"},
      {"[autorun]\r\nFILE=first.exe\r\n[autorun]\r\nFILE=second.exe\r\n", "autorun", "FILE",
       "first.exe"},
      {"FILE=before.exe\r\n[other]\r\nFILE=other.exe\r\n[autorun]\r\nicon=a.ico\r\n", "autorun",
       "FILE", "?"},
      {"[autorun] ; trailing text\r\nFILE=x.exe\r\n", "autorun", "FILE", "x.exe"},
      {"[autorun\r\nFILE=x.exe\r\n", "autorun", "FILE", "?"},
      {"[auto]run]\r\nFILE=x.exe\r\n", "auto]run", "FILE", "x.exe"},
      {"[autorun]\r\nF ILE=x.exe\r\n", "autorun", "FILE", "?"},
      {"[autorun]\r\nicon=a.ico\r\nlabel=Dyad\r\nFILE=setup.exe\r\n", "autorun", "label",
       "Dyad"},
      {"", "autorun", "FILE", "?"},
  };
  for (const IniCase& c : cases) {
    const std::string want = std::string(c.value) == "?" ? "<default>" : c.value;
    EXPECT_EQ(inivalue(c.text, c.section, c.key, "<default>"), want)
        << "[" << c.section << "] " << c.key << " in: " << c.text;
  }
}

// Texts built at random, line by line, from the pieces that matter to the
// reader: every look-up ends, and what it finds is the default or a piece
// of the text, without blanks at its ends unless they were quoted.
TEST(LauncherIni, AnyTextGivesTheDefaultOrAPieceOfIt) {
  const std::vector<std::string> heads = {"[a]", " [ A ] ", "[b]", "[a", "a]", "[]"};
  const std::vector<std::string> names = {"file", "FILE", " File\t", "fil", ";file", "", "x"};
  const std::vector<std::string> bits = {"x", " ", "\t", "\v", "\"", "'", "=", ";", "[", "]"};
  const std::vector<std::string> ends = {"\n", "\r\n", "\r", ""};
  std::mt19937 gen(12345);
  auto any = [&gen](const std::vector<std::string>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(gen)];
  };
  std::uniform_int_distribution<int> count(0, 6);
  const std::string blanks = " \t\v\f\r\n";
  int found = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    for (int line = count(gen); line > 0; --line) {
      if (count(gen) < 2) {
        text += any(heads);
      } else {
        text += any(names);
        if (count(gen) > 0) text += "=";
        for (int n = count(gen); n > 0; --n) text += any(bits);
      }
      text += any(ends);
    }
    const std::string v = inivalue(text, "a", "file", "\x01");
    if (v == "\x01") continue;
    ++found;
    EXPECT_NE(text.find(v), std::string::npos) << text;
    if (!v.empty() && (blanks.find(v.front()) != std::string::npos ||
                       blanks.find(v.back()) != std::string::npos)) {
      EXPECT_TRUE(text.find('"' + v + '"') != std::string::npos ||
                  text.find('\'' + v + '\'') != std::string::npos)
          << text;
    }
  }
  // Values turn up often enough for the checks to bite.
  EXPECT_GT(found, 500);
}

// The launcher's whole path from its own location and the text of its
// information file to the argument of the shell ("" when nothing starts).
std::string shellpath(const std::string& exe, const std::string& ini) {
  const std::string dir = programdir(exe);
  std::string path;
  if (!completetarget(dir, inivalue(ini, "autorun", "FILE", ""), path)) return "";
  return path;
}

TEST(LauncherIni, FromInformationFileToShellArgument) {
  const std::string exe = "C:\\dist\\launcher.exe";
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE=setup.exe\r\n"), "C:\\dist\\setup.exe");
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE=docs\\index.htm\r\n"), "C:\\dist\\docs\\index.htm");
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE=..\\other\\run.exe\r\n"),
            "C:\\dist\\..\\other\\run.exe");
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE=D:\\run.exe\r\n"), "D:\\run.exe");
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE=\\run.exe\r\n"), "\\run.exe");
  // Other keys of the section, and FILE in other sections, are ignored.
  EXPECT_EQ(shellpath(exe, "[other]\r\nFILE=no.exe\r\n[autorun]\r\nicon=setup.exe,0\r\n"
                           "label=Dyad\r\nopen=no.exe\r\nFILE=setup.exe\r\n"),
            "C:\\dist\\setup.exe");
  // Nothing starts without a usable FILE value.
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nicon=setup.exe\r\nopen=setup.exe\r\n"), "");
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE=\r\n"), "");
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE = \"\"\r\n"), "");
  EXPECT_EQ(shellpath(exe, ""), "");
  EXPECT_EQ(shellpath(exe, "[autorun]\r\nFILE=" + std::string(300, 'x') + "\r\n"), "");
}

}  // namespace
