// Message boxes. A test answers them through an Answerer.
#pragma once

#include "WinConstants.h"

#include <string>

class CWnd;

// The caption is the program's name; the box belongs to the program's active window.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
// Without an owner, the box belongs to the program's active window.
int AfxMessageBoxFor(CWnd* owner, const std::string& text, const std::string& caption, UINT type);
