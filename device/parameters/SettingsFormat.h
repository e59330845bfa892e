// The settings file's text: plain INI, one "NAME=value" line per parameter
// under a single [parameters] section. Pure text work, no file access.
//
// Rules for reading (hostile files are refused whole, never half taken):
// - at most kMaxFileSize bytes and kMaxLineLength characters a line;
// - printable ASCII only, plus tabs and CR/LF line ends;
// - blank lines and lines starting with ';' or '#' are comments;
// - the only section is [parameters]; a key before it or another section
//   makes the file malformed;
// - unknown, duplicate and missing keys make the file malformed, so a save
//   from the file always writes the complete set;
// - values follow the same rules as setKIVOVariableData; a value outside its
//   range is reported as OutOfRange, any other bad value as Malformed.
// The first fault in file order decides the outcome.
#ifndef KIVO_SETTINGSFORMAT_H
#define KIVO_SETTINGSFORMAT_H

#include "parameters/ParameterTable.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

class SettingsFormat {
public:
    static constexpr std::size_t kMaxFileSize = 64 * 1024;
    static constexpr std::size_t kMaxLineLength = 512;
    static constexpr std::string_view kSection = "parameters";

    // values is written only when the outcome is Ok; otherwise `fault`, when
    // given, says where it went wrong, naming the line and the key:
    // "line 7, key VOUT_SET: 99000 is out of range".
    static ParseOutcome parse(std::string_view text, ParameterValues& values, std::string* fault = nullptr);
    static std::string format(const ParameterValues& values);
};

}  // namespace kivo

#endif
