// The skin reader on arbitrary bytes: the bytes become skin file 0 in a
// folder of its own, which is read as the popup and the appearance dialog
// read it. Nothing may crash or read past a line, and a skin read in full
// must hold texts that fit the records they came from.
#include "popup/OVSkin.h"
#include "popup/SkinLook.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The folder of the run, made the current directory, and removed at exit.
struct OwnFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("kivo-fuzz-skin-" + std::to_string(::getpid()));
    OwnFolder()
    {
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~OwnFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const OwnFolder folder;
    std::FILE* file = std::fopen("skin0.ovs", "wb");
    Check(file != nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const std::vector<std::string> names = ListSkinNames();
    Check(names.size() <= 1);
    for (const std::string& name : names)
        Check(!name.empty() && name.size() < 255);

    COVSkin skin;
    Check(skin.Open(0));
    SkinLook look;
    if (!ReadSkinLook(skin, look))
        return 0;
    Check(std::strlen(look.labelFont.lfFaceName) < LF_FACESIZE && std::strlen(look.valueFont.lfFaceName) < LF_FACESIZE);
    Check(look.labelFont.lfHeight > 0 && look.valueFont.lfHeight > 0);
    for (const PopupItem& item : look.items)
        Check(item.m_strText.size() < 255);
    return 0;
}
