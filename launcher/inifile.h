// The look-up of one value in the text of a Windows INI file, read the way
// the Win32 profile functions read it. The launcher itself asks the system
// (GetPrivateProfileStringA); this portable form lets the launcher's whole
// path from information file to shell argument run on any machine, and is
// checked against the system's reader where one is available.
#pragma once

#include <string>

namespace launcher {

// The value of key in section of the INI text, or def when the section or
// the key is missing:
// - lines end at a line feed or a carriage return; blanks (space, tab,
//   vertical tab, form feed) around section names, key names and values are
//   dropped;
// - a line whose first non-blank character is '[' and which holds a ']'
//   opens the section named between the '[' and the last ']';
// - a line whose first non-blank character is ';' is a comment;
// - any other line is a key: the name up to the first '=', the value after
//   it (a line without '=' is a key without a value, and gives def);
// - section and key names compare without regard to the case of ASCII
//   letters; only the first section of the name is searched, and the first
//   key of the name in it is taken;
// - a value enclosed in a matching pair of double or single quotation
//   marks is given without them; nothing else in the value (a ';' for
//   instance) is treated specially.
std::string inivalue(const std::string& text, const std::string& section,
                     const std::string& key, const std::string& def);

}  // namespace launcher
