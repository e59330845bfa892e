// kivod's messages on stderr, one line each. Under systemd (JOURNAL_STREAM
// names our stderr) a line starts with its syslog priority, "<4>", so the
// journal files it at that level; on a terminal it starts with "kivod: ".
#ifndef KIVO_JOURNAL_H
#define KIVO_JOURNAL_H

#include <string>

namespace kivo {

enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

void journalLine(Priority priority, const std::string& text);

} // namespace kivo

#endif
