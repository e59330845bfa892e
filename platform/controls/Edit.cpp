/*
 * Implements the dynamic type information that CEdit declares in its header.
 */
#include "Edit.h"

IMPLEMENT_DYNAMIC(CEdit, CWnd)
