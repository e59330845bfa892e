#include "shell/KIVOApp.h"

CKIVOApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
