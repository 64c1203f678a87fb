/*
 * Turns the launcher's own path and a target name into the path to open. The folder from
 * programdir goes in front of the information file's name and of targets that are not complete.
 * The functions work on strings alone, keep no state and do not look at the disk.
 */
#include "launchpath.h"

namespace launcher {

std::string programdir(const std::string& exepath) {
  const std::size_t cut = exepath.find_last_of("\\/:");
  if (cut == std::string::npos) return std::string();
  return exepath.substr(0, cut + 1);
}

std::string configfile(const std::string& dir) { return dir + "autorun.inf"; }

bool iscomplete(const std::string& target) {
  // Both \tools and D:x count as complete and get no folder in front.
  return (!target.empty() && target[0] == '\\') || (target.size() >= 2 && target[1] == ':');
}

bool forbiddenname(const std::string& target) {
  for (const char ch : target) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 1 && c <= 31) || c == '"' || c == '<' || c == '>' || c == '|') return true;
  }
  return false;
}

std::string missingmessage(const std::string& target) {
  std::string shown = target;
  for (char& ch : shown) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32) ch = '?';
  }
  return "Windows cannot find '" + shown + "'. Make sure you typed the name correctly, and then try again.";
}

bool completetarget(const std::string& dir, const std::string& target, std::string& path) {
  path.clear();
  // forbiddenname lets a zero character through, as its range starts at 1, so that is looked for
  // separately.
  if (target.empty() || target.find('\0') != std::string::npos || forbiddenname(target)) return false;
  std::string full = iscomplete(target) ? target : dir + target;
  if (full.size() > MAXTARGET) return false;
  // path is filled only here, so it stays empty after a refusal.
  path.swap(full);
  return true;
}

}  // namespace launcher
