// Keeps a second writer off a history database: an flock on a file beside it
// ("history.db.lock"), held while the writer lives and freed by the kernel
// when its process ends, however it ends. Readers take no lock.
#ifndef KIVO_WRITERLOCK_H
#define KIVO_WRITERLOCK_H

#include <string>

namespace kivo {

class WriterLock {
public:
    WriterLock() = default;
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // False with a one-line error when another writer holds it or the lock
    // file cannot be made.
    bool acquire(const std::string& databasePath, std::string& error);

private:
    int fd_ = -1;
};

} // namespace kivo

#endif
