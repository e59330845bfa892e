// The program's identity towards the desktop: which desktop entry its
// windows and notifications belong to.
#pragma once

// Ties the program's windows and notifications to its desktop entry, named
// by its desktop id (the entry's file name without ".desktop"), so that
// taskbars and notifications show the entry's name and icon. Before the
// first window.
void SetCurrentProcessExplicitAppUserModelID(const char* desktopId);
