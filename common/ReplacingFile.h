// A file that is replaced whole or not at all: the text goes to a temporary
// file beside the target, which takes the target's place only on Commit.
// Until then, and when the object goes away uncommitted, the target stays
// as it was and the temporary file is removed.
#pragma once

#include <cstdio>
#include <string>

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False, with the reason in `error`, when the target's folder takes no
    // new file or an existing target may not be written.
    bool Open(const std::string& target, std::string& error);
    // False, with the reason, when the text did not reach the disk whole.
    bool Write(const std::string& text, std::string& error);
    // Puts the written text in the target's place.
    bool Commit(std::string& error);

private:
    void Discard();

    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temporary;
};
