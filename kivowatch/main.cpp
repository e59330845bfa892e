// kivowatch: the Kivo notification-area monitor.
#include "DisplayChoice.h"
#include "popup/DataFiles.h"
#include "shell/KivoWatchApp.h"

#include <filesystem>
#include <system_error>

CKivoWatchApp theApp;

namespace {

// The shipped skins and pictures, found from where the program itself lies
// (KIVOWATCH_DATA_FROM_BIN is the data folder relative to the program's folder).
std::string InstalledDataFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (program.parent_path() / KIVOWATCH_DATA_FROM_BIN).lexically_normal().string();
}

} // namespace

int main(int argc, char** argv)
{
    platform::PrepareTrayProgramDisplay("kivowatch");
    SetInstalledDataFolder(InstalledDataFolder());
    return AfxWinMain(argc, argv);
}
