/*
 * Supplies the run-time class information that identifies CStatic objects.
 */
#include "Static.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
