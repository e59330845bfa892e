// kivowatch: the Kivo notification-area monitor.
#include "shell/KivoWatchApp.h"

CKivoWatchApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
