/*
 * Reads skin files as lines of a key and its fields. Open must succeed before ReadLine can deliver
 * anything. Each ReadLine refills the one line buffer and SplitLine cuts it up in place, so a
 * pointer from Field is good only until the next read. ListSkinNames goes the same way to take the
 * name from each file's first line.
 */
#include "OVSkin.h"

#include "DataFiles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// One read takes at most this many characters, the line feed included.
constexpr int kMaxRead = 254;
constexpr int kMaxSkins = 10;
constexpr char kSeparators[] = "=|\r\n";

} // namespace

COVSkin::COVSkin()
{
    std::fill(std::begin(m_pszField), std::end(m_pszField), nullptr);
    m_szLine[0] = '\0';
    m_szLine[sizeof(m_szLine) - 1] = '\0';
}

COVSkin::~COVSkin()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

bool COVSkin::Open(int index)
{
    const std::string name = FindDataFile("skin" + std::to_string(index) + ".ovs");
    // Only a plain file is a skin; a pipe would stall the program here.
    struct stat file {};
    if (::stat(name.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    m_pFile = std::fopen(name.c_str(), "r");
    return m_pFile != nullptr;
}

bool COVSkin::ReadLine()
{
    if (!m_pFile)
        return false;
    int length = 0;
    while (length < kMaxRead) {
        int c = std::getc(m_pFile);
        if (c == EOF)
            break;
        // Text mode: a carriage return before a line feed is dropped.
        if (c == '\r') {
            // One character of look-ahead: "a\r\n" is stored as "a\n", while a lone carriage
            // return stays and later acts as a separator.
            const int next = std::getc(m_pFile);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, m_pFile);
        }
        m_szLine[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // A last line without a line feed still counts, as its length is not 0.
    if (length == 0 || std::ferror(m_pFile))
        return false;
    m_szLine[length] = '\0';
    SplitLine();
    return true;
}

void COVSkin::SplitLine()
{
    std::fill(std::begin(m_pszField), std::end(m_pszField), nullptr);
    char* p = m_szLine;
    // Piece 0 is the key; pieces 1 to 12 are the fields.
    for (int piece = 0; piece <= kMaxFields; ++piece) {
        // Skips a whole run of separators, so empty fields vanish: "key=A||B" gives A as field 1
        // and B as field 2.
        p += std::strspn(p, kSeparators);
        if (*p == '\0')
            return;
        char* start = p;
        p += std::strcspn(p, kSeparators);
        // At the end of the text p stays on the terminator, so the next round stops there.
        if (*p != '\0')
            *p++ = '\0';
        if (piece > 0)
            m_pszField[piece - 1] = start;
    }
}

const char* COVSkin::Field(int number) const
{
    return number >= 1 && number <= kMaxFields ? m_pszField[number - 1] : nullptr;
}

int COVSkin::FieldCount() const
{
    // Fields fill from the front without gaps, so the first null's index is the count.
    return static_cast<int>(std::find(std::begin(m_pszField), std::end(m_pszField), nullptr) - std::begin(m_pszField));
}

std::vector<std::string> ListSkinNames()
{
    std::vector<std::string> names;
    for (int index = 0; index < kMaxSkins; ++index) {
        COVSkin skin;
        if (!skin.Open(index) || !skin.ReadLine() || !skin.Field(1))
            break;
        // Copied, because the field points into `skin`, which ends with this round.
        names.emplace_back(skin.Field(1));
    }
    return names;
}
