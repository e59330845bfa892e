// The settings file on disk: where it lives, reading it, and replacing it
// atomically (temporary file in the same folder, fsync, rename), so a crash
// never leaves half a file.
#ifndef KIVO_SETTINGSFILE_H
#define KIVO_SETTINGSFILE_H

#include "parameters/ParameterTable.h"

#include <string>

namespace kivo {

class SettingsFile {
public:
    enum class ReadOutcome { Ok, Missing, Malformed, OutOfRange };

    explicit SettingsFile(std::string path);

    // $XDG_CONFIG_HOME/kivo/settings.ini (an absolute XDG_CONFIG_HOME only),
    // else $HOME/.config/kivo/settings.ini; empty when neither is set.
    static std::string defaultPath();

    // values is written only when the outcome is Ok; otherwise `fault`, when
    // given, says why (for a refused text: the line and the key).
    ReadOutcome read(ParameterValues& values, std::string* fault = nullptr) const;
    const std::string& path() const { return path_; }
    // Creates the folder when needed. False leaves any old file untouched.
    bool write(const ParameterValues& values) const;

private:
    std::string path_;
};

}  // namespace kivo

#endif
