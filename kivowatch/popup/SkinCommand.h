// The tray menu's "Skin" command: the appearance dialog, preset from the
// popup, and on OK the chosen look, mode and opacity applied and stored.
#pragma once

class CPopupDialog;
class CWnd;

void RunSkinCommand(CPopupDialog& popup, CWnd* parent);
