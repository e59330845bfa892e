/*
 * Loads and stores the parameter set as a text file, leaving the text itself to SettingsFormat.
 * Reading maps file and parse failures to one outcome. Writing goes through a temporary file that
 * is synced and then renamed over the old one, so a failure before the rename leaves the earlier
 * settings in place.
 */
#include "SettingsFile.h"

#include "SettingsFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {
namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Creates each level in turn: "/a/b" makes "/a", then "/a/b". The search starts at 1 to skip the
// leading slash.
bool makeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST is also given for a plain file of that name, so the end result is checked to be a
    // folder.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself last through a power loss. Failure is ignored, as the new file is
// already in place.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::string SettingsFile::defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. With no usable variable the
    // path is empty, which read reports as Missing and write as false.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/kivo/settings.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/kivo/settings.ini";
    return {};
}

SettingsFile::ReadOutcome SettingsFile::read(ParameterValues& values) const {
    std::FILE* file = path_.empty() ? nullptr : std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return ReadOutcome::Missing;
    // One byte above the limit, so an oversized file is seen as too big by the parser instead of
    // being cut to a valid size.
    std::string text(SettingsFormat::kMaxFileSize + 1, '\0');
    const std::size_t size = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return ReadOutcome::Missing;
    text.resize(size);
    switch (SettingsFormat::parse(text, values)) {
    case ParseOutcome::Ok: return ReadOutcome::Ok;
    case ParseOutcome::OutOfRange: return ReadOutcome::OutOfRange;
    case ParseOutcome::Malformed: break;
    }
    return ReadOutcome::Malformed;
}

bool SettingsFile::write(const ParameterValues& values) const {
    if (path_.empty()) return false;
    const std::string folder = folderOf(path_);
    if (!makeFolders(folder)) return false;
    // The same folder means the same file system, which rename needs to replace the file in one
    // move. mkstemp fills in the X's in place.
    std::string temporary = path_ + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool written = writeAll(fd, SettingsFormat::format(values)) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

}  // namespace kivo
