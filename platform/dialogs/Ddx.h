// The data exchange helpers a dialog's DoDataExchange calls, one per kind
// of control.
#pragma once

#include "DataExchange.h"

#include <string>

class CWnd;

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The selected list position of a combo box; -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Binds a control object to its control the first time.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
