// A CSV log file of this program alone: it never empties or overwrites an
// existing file, and each write reaches the disk before it returns, so a
// crash or a power cut keeps every row written so far.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

class LogFile {
public:
    // Creates the named file in the current directory; when that name is
    // taken, the first free one of name-2.csv, name-3.csv, ... Null with the
    // reason in `error` when no file could be created.
    static std::unique_ptr<LogFile> Create(const std::string& name, std::string& error);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& Name() const { return m_name; }
    // False with the reason in `error` when the text did not reach the disk
    // whole; the file then keeps only what earlier writes put in it.
    bool Write(const std::string& text, std::string& error);

private:
    LogFile(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    int m_fd;
    std::string m_name;
    off_t m_size = 0; // what the writes so far put in the file
};
