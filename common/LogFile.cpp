#include "LogFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaxSuffix = 999;

std::string withSuffix(const std::string& name, int n)
{
    if (n == 1)
        return name;
    const auto dot = name.rfind(".csv");
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    return stem + "-" + std::to_string(n) + extension;
}

} // namespace

std::unique_ptr<LogFile> LogFile::Create(const std::string& name, std::string& error)
{
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const std::string candidate = withSuffix(name, n);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<LogFile>(new LogFile(fd, candidate));
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return nullptr;
        }
    }
    error = std::strerror(EEXIST);
    return nullptr;
}

LogFile::~LogFile() { ::close(m_fd); }

bool LogFile::Write(const std::string& text, std::string& error)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : ENOSPC);
            // Keep the file made of whole lines: cut off what part of this text got in.
            if (written > 0) {
                [[maybe_unused]] const int cut = ::ftruncate(m_fd, m_size);
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    m_size += static_cast<off_t>(written);
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
