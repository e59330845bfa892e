#include "ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode a new file gets: what the process's file creation mask allows.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open(const std::string& target, std::string& error)
{
    Discard();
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
    m_file = ::fdopen(fd, "w");
    if (!m_file) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    m_target = resolved;
    m_temporary = temporary;
    return true;
}

bool ReplacingFile::Write(const std::string& text, std::string& error)
{
    if (std::fwrite(text.data(), 1, text.size(), m_file) == text.size())
        return true;
    error = std::strerror(errno);
    return false;
}

bool ReplacingFile::Commit(std::string& error)
{
    // Flushed, on the disk, closed and renamed, or nothing happened.
    int failure = 0;
    if (std::fflush(m_file) != 0)
        failure = errno;
    else if (::fsync(::fileno(m_file)) != 0 && errno != EINVAL && errno != EROFS)
        failure = errno;
    if (std::fclose(m_file) != 0 && failure == 0)
        failure = errno;
    m_file = nullptr;
    if (failure == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        error = std::strerror(failure);
        Discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void ReplacingFile::Discard()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}
