// Message boxes. A test answers them through an Answerer.
#pragma once

#include "WinConstants.h"

#include <string>

class CWnd;

// The caption is the program's name.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
int AfxMessageBoxFor(CWnd* owner, const std::string& text, const std::string& caption, UINT type);
