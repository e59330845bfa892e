// kivowatch: the Kivo notification-area monitor.
#include "DisplayChoice.h"
#include "shell/KivoWatchApp.h"

CKivoWatchApp theApp;

int main(int argc, char** argv)
{
    platform::PreferX11("kivowatch");
    return AfxWinMain(argc, argv);
}
