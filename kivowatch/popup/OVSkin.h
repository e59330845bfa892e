// COVSkin: reads one skin file ("skin<index>.ovs", see DataFiles.h)
// line by line, splitting each line into a key and up to twelve fields.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class COVSkin {
public:
    static constexpr int kMaxFields = 12;

    COVSkin();
    COVSkin(const COVSkin&) = delete;
    COVSkin& operator=(const COVSkin&) = delete;
    virtual ~COVSkin();

    bool Open(int index);
    // Reads at most 254 characters, so a longer line goes on as the next
    // line. False at the end of the file; the fields then stay as they were.
    bool ReadLine();

    // Field 1 to 12 of the last line read; null when the line has none.
    const char* Field(int number) const;
    // How many fields the last line has.
    int FieldCount() const;

private:
    void SplitLine();

    const char* m_pszField[kMaxFields];
    std::FILE* m_pFile = nullptr;
    char m_szLine[256];
};

// The names of the skins, by index from 0, up to the first index whose file
// does not open or whose first line holds no name; at most ten.
std::vector<std::string> ListSkinNames();
