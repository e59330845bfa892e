#include "WriterLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace kivo {

WriterLock::~WriterLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool WriterLock::acquire(const std::string& databasePath, std::string& error)
{
    // Beside the file itself, so that a second writer reaching it through a
    // link finds the lock too.
    std::error_code failed;
    const std::filesystem::path file = std::filesystem::weakly_canonical(databasePath, failed);
    const std::string path = (failed ? databasePath : file.string()) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        error = why == EWOULDBLOCK ? databasePath + ": another kivod is already recording into it"
                                   : path + ": " + std::strerror(why);
        return false;
    }
    fd_ = fd;
    return true;
}

} // namespace kivo
