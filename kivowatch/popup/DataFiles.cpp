/*
 * Turns a skin or picture name into the path to open, using a fallback folder that is set once at
 * start-up.
 */
#include "DataFiles.h"

#include <sys/stat.h>

namespace {

std::string& InstalledFolder()
{
    // Built on first use, so it is ready even for a call made while global objects are being
    // constructed.
    static std::string folder;
    return folder;
}

bool IsPlainFile(const std::string& path)
{
    struct stat file {};
    return ::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

} // namespace

void SetInstalledDataFolder(const std::string& folder) { InstalledFolder() = folder; }

std::string FindDataFile(const std::string& name)
{
    if (name.empty() || name.front() == '/' || IsPlainFile(name) || InstalledFolder().empty())
        return name;
    const std::string installed = InstalledFolder() + '/' + name;
    return IsPlainFile(installed) ? installed : name;
}
