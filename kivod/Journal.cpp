#include "Journal.h"

#include "base/JournalStream.h"

#include <cstdio>

namespace kivo {

void journalLine(Priority priority, const std::string& text)
{
    static const bool journal = stderrIsJournal();
    if (journal)
        std::fprintf(stderr, "<%d>%s\n", static_cast<int>(priority), text.c_str());
    else
        std::fprintf(stderr, "kivod: %s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace kivo
