// Where the history database lives, and which boot this is.
#ifndef KIVO_HISTORYPATHS_H
#define KIVO_HISTORYPATHS_H

#include <string>

namespace kivo {

// $XDG_STATE_HOME/kivo/history.db, else ~/.local/state/kivo/history.db.
std::string userDatabasePath();
// /var/lib/kivo/history.db, kept by the system service.
std::string systemDatabasePath();
// The kernel's id of this boot (/proc/sys/kernel/random/boot_id); empty if
// it cannot be read.
std::string currentBootId();

} // namespace kivo

#endif
