/*
 * Carries out the progress bar messages on the Qt widget behind the window, setting handled when
 * the message is one it knows.
 */
#include "ProgressCtrl.h"

#include "WindowRecord.h"

#include <QProgressBar>

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace platform {

LRESULT ProgressDefaultProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    auto* bar = qobject_cast<QProgressBar*>(hWnd->widget.data());
    if (!bar)
        return 0;
    handled = true;
    switch (message) {
    case PBM_SETRANGE: {
        // The old range is returned packed as it came in, the minimum in the low word and the
        // maximum in the high word.
        const int previous = MAKELPARAM(static_cast<UINT>(bar->minimum()), static_cast<UINT>(bar->maximum()));
        // The casts to short restore the sign: a low word of 0xFFF6 is -10.
        bar->setRange(static_cast<short>(LOWORD(static_cast<UINT_PTR>(lParam))),
                      static_cast<short>(HIWORD(static_cast<UINT_PTR>(lParam))));
        return previous;
    }
    case PBM_SETSTEP:
        // The bar is only ever positioned directly; the step is kept for the record.
        return std::exchange(hWnd->progressStep, static_cast<int>(wParam));
    case PBM_SETPOS: {
        const int previous = bar->value();
        // QProgressBar ignores a value outside its range, so it is clamped first: 150 in a range
        // of 0 to 100 becomes 100.
        bar->setValue(std::clamp(static_cast<int>(wParam), bar->minimum(), bar->maximum()));
        if (bar->isVisible())
            bar->repaint();
        return previous;
    }
    case PBM_GETPOS:
        return bar->value();
    default:
        handled = false;
        return 0;
    }
}

} // namespace platform
