// A file that is replaced whole or not at all: the text goes to a temporary
// file beside the target, which takes the target's place only on commit.
// Until then, and when the object goes away uncommitted, the target stays
// as it was and the temporary file is removed. The settings file and the
// programs' exports are written through it.
#ifndef KIVO_REPLACINGFILE_H
#define KIVO_REPLACINGFILE_H

#include <cstdio>
#include <string>

namespace kivo {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False, with the reason in `error`, when the target's folder takes no
    // new file or an existing target may not be written.
    bool open(const std::string& target, std::string& error);
    // False, with the reason, when the text did not reach the disk whole.
    bool write(const std::string& text, std::string& error);
    // Puts the written text in the target's place, for good: the file and
    // then its folder are synced.
    bool commit(std::string& error);

private:
    void discard();

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
};

}  // namespace kivo

#endif
