/*
 * Carries a parameter set between disk and memory and leaves the meaning of the text to
 * SettingsFormat. Reading takes the file in one bounded gulp and maps the parser's outcome to a
 * ReadOutcome. Writing makes the folder chain first, then opens, writes and commits, stopping at
 * the first step that fails. An empty path makes both fail before any file is touched.
 */
#include "parameters/SettingsFile.h"

#include "base/ReplacingFile.h"
#include "parameters/SettingsFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace kivo {
namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool makeFolders(const std::string& folder) {
    // mkdir makes one level at a time, so parents come first: "/a/b" makes "/a", then "/a/b".
    // Starting at 1 skips the leading slash.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes back for a plain file, so only stat shows that a folder is there.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::string SettingsFile::defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/kivo/settings.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/kivo/settings.ini";
    return {};
}

SettingsFile::ReadOutcome SettingsFile::read(ParameterValues& values, std::string* fault) const {
    const auto missing = [fault](int error) {
        if (fault != nullptr) *fault = std::strerror(error);
        return ReadOutcome::Missing;
    };
    std::FILE* file = path_.empty() ? nullptr : std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return missing(path_.empty() ? ENOENT : errno);
    // One byte over the limit, so a longer file reaches the parser as too large instead of being
    // cut to fit.
    std::string text(SettingsFormat::kMaxFileSize + 1, '\0');
    const std::size_t size = std::fread(text.data(), 1, text.size(), file);
    // Taken before fclose, which may change errno.
    const int error = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    if (error != 0) return missing(error);
    text.resize(size);
    switch (SettingsFormat::parse(text, values, fault)) {
    case ParseOutcome::Ok:
        return ReadOutcome::Ok;
    case ParseOutcome::OutOfRange:
        return ReadOutcome::OutOfRange;
    case ParseOutcome::Malformed:
        break;
    }
    return ReadOutcome::Malformed;
}

bool SettingsFile::write(const ParameterValues& values) const {
    if (path_.empty() || !makeFolders(folderOf(path_))) return false;
    ReplacingFile file;
    std::string error;
    return file.open(path_, error) && file.write(SettingsFormat::format(values), error) && file.commit(error);
}

}  // namespace kivo
