// CPaintDC: the drawing context of a window's paint event.
#pragma once

#include "Dc.h"

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
};
