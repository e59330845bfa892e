// Builds a dialog's widgets from its template. Internal to the layer.
#pragma once

#include "Resources.h"
#include "WinConstants.h"

class CDialog;

namespace platform {

// Creates the dialog window (hidden) with its controls and attaches it to
// the dialog object. A child template gets `parent` as its parent window,
// a top-level one gets it as owner.
void BuildDialog(const DialogTemplate& dialogTemplate, CDialog* dialog, HWND parent);
// Creates one control of a template in a dialog whose base units are given.
HWND CreateControl(const DialogControl& control, HWND dialog, SIZE baseUnits);
// Dialog units to pixels, rounded as Windows rounds them.
int DialogUnitsToPixelsX(int units, SIZE baseUnits);
int DialogUnitsToPixelsY(int units, SIZE baseUnits);
// Gives a control the focus as a dialog moves it there: a one-line edit's
// text is selected whole, so that typing replaces it.
void FocusDialogControl(HWND control);
void FocusFirstTabStop(HWND dialog);

} // namespace platform
