// kivowatch: the Kivo notification-area monitor.
#include "DisplayChoice.h"
#include "shell/KivoWatchApp.h"

CKivoWatchApp theApp;

int main(int argc, char** argv)
{
    platform::PrepareTrayProgramDisplay("kivowatch");
    return AfxWinMain(argc, argv);
}
