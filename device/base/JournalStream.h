// Whether stderr is the journal: then each line may start with the syslog
// priority journald reads ("<4>"), as the library's trail and kivod do.
#ifndef KIVO_JOURNALSTREAM_H
#define KIVO_JOURNALSTREAM_H

namespace kivo {

bool stderrIsJournal();

}  // namespace kivo

#endif
