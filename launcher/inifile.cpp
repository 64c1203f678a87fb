/*
 * Finds one value in a single forward pass over the INI text, without building a table of
 * sections. inivalue cuts the text into lines and tracks whether the wanted section is ahead, open
 * or past, while the helpers trim, compare and unquote the pieces. Nothing is kept between calls.
 */
#include "inifile.h"

#include <cstddef>

namespace launcher {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// text[b, e) without its leading and trailing blanks.
std::string trimmed(const std::string& text, std::size_t b, std::size_t e) {
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool samename(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string unquoted(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::string inivalue(const std::string& text, const std::string& section,
                     const std::string& key, const std::string& def) {
  const std::string wantkey = trimmed(key, 0, key.size());
  const std::string wantsec = trimmed(section, 0, section.size());
  // 0: before the wanted section, 1: inside it, 2: past it.
  int where = 0;
  std::size_t pos = 0;
  while (pos <= text.size() && where < 2) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::size_t b = pos;
    // A CR LF pair yields an extra empty line, which the blank check below skips.
    pos = end + 1;
    while (b < end && blank(text[b])) ++b;
    if (b == end) continue;
    if (text[b] == '[') {
      // The backward search may land on an earlier line, hence the test close > b. A '[' line
      // without its own ']' falls through and is read as a key.
      const std::size_t close = text.rfind(']', end - 1);
      if (close != std::string::npos && close > b) {
        if (where == 1)
          where = 2;
        else if (samename(trimmed(text, b + 1, close), wantsec))
          where = 1;
        continue;
      }
    }
    if (where != 1 || text[b] == ';') continue;
    // This search can run into later lines; an '=' at or past end does not belong to this key.
    const std::size_t eq = text.find('=', b);
    const bool hasvalue = eq != std::string::npos && eq < end;
    const std::string name = trimmed(text, b, hasvalue ? eq : end);
    if (!samename(name, wantkey)) continue;
    // A key without '=' has no value: the look-up gives the default.
    return hasvalue ? unquoted(trimmed(text, eq + 1, end)) : def;
  }
  return def;
}

}  // namespace launcher
