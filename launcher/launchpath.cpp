/*
 * Derives the path to start by text operations alone. programdir keeps the closing separator, so
 * configfile and completetarget can join names by plain concatenation.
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
  return (!target.empty() && target[0] == '\\') || (target.size() >= 2 && target[1] == ':');
}

bool completetarget(const std::string& dir, const std::string& target, std::string& path) {
  path.clear();
  if (target.empty() || target.find('\0') != std::string::npos) return false;
  std::string full = iscomplete(target) ? target : dir + target;
  // The limit applies to the joined path: 256 characters pass, 257 do not.
  if (full.size() > MAXTARGET) return false;
  path.swap(full);
  return true;
}

}  // namespace launcher
