#include "base/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {
namespace {

// The mode a new file gets: what the process's file creation mask allows.
// The mask is read, not set and put back, as another thread may be creating
// a file meanwhile.
mode_t newFileMode() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned int value = 0;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// The rename lives in the folder's entries, which reach the disk only with the folder.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const std::string& target, std::string& error) {
    discard();
    mode_t mode = newFileMode();
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        // Only a plain file that could be written in place may be replaced:
        // a pipe or a device must neither turn into a file nor block here.
        if (!S_ISREG(existing.st_mode)) {
            error = "Not a regular file";
            return false;
        }
        const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            error = std::strerror(errno);
            return false;
        }
        ::close(probe);
        mode = existing.st_mode & 07777;
    }
    // A link is followed, so the file it names is the one replaced.
    std::string resolved = target;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    std::string temporary = resolved + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, mode);
    file_ = ::fdopen(fd, "w");
    if (!file_) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    target_ = resolved;
    temporary_ = temporary;
    return true;
}

bool ReplacingFile::write(const std::string& text, std::string& error) {
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) return true;
    error = std::strerror(errno);
    return false;
}

bool ReplacingFile::commit(std::string& error) {
    // Flushed, on the disk, closed and renamed, or nothing happened.
    int failure = 0;
    if (std::fflush(file_) != 0)
        failure = errno;
    else if (::fsync(::fileno(file_)) != 0 && errno != EINVAL && errno != EROFS)
        failure = errno;
    if (std::fclose(file_) != 0 && failure == 0) failure = errno;
    file_ = nullptr;
    if (failure == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) failure = errno;
    if (failure != 0) {
        error = std::strerror(failure);
        discard();
        return false;
    }
    temporary_.clear();
    syncFolderOf(target_);
    return true;
}

void ReplacingFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace kivo
