// Where kivowatch finds its skins and pictures: the current directory first,
// as it always has, then the data folder installed with the program, so that
// a kivowatch started elsewhere (from autostart, in the home folder) still
// shows the shipped look.
#pragma once

#include <string>

// The installed data folder; empty (the default) looks in the current
// directory only.
void SetInstalledDataFolder(const std::string& folder);

// The path to open for a skin or picture file name: the name itself when
// it is a plain file in the current directory (or an absolute path), else
// the file in the installed data folder when that one exists, else the name
// unchanged so that opening it fails as before.
std::string FindDataFile(const std::string& name);
