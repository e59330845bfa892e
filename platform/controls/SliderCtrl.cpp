/*
 * Carries out the trackbar messages on the QSlider behind the window; a message it does not know,
 * or a widget that is no slider, is left unhandled.
 */
#include "SliderCtrl.h"

#include "WindowRecord.h"

#include <QSlider>

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

namespace platform {

LRESULT TrackbarDefaultProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam, bool& handled)
{
    auto* slider = qobject_cast<QSlider*>(hWnd->widget.data());
    if (!slider)
        return 0;
    handled = true;
    switch (message) {
    case TBM_SETRANGE:
        // Both ends travel in one value as 16-bit words, so they must fit a short. The casts bring
        // back the sign: 0xFFFB is -5.
        slider->setRange(static_cast<short>(LOWORD(static_cast<UINT_PTR>(lParam))),
                         static_cast<short>(HIWORD(static_cast<UINT_PTR>(lParam))));
        return 0;
    case TBM_SETPOS:
        // Out of range positions go to the nearest end.
        slider->setValue(static_cast<int>(lParam));
        return 0;
    case TBM_GETPOS:
        return slider->value();
    case TBM_GETRANGEMIN:
        return slider->minimum();
    case TBM_GETRANGEMAX:
        return slider->maximum();
    default:
        handled = false;
        return 0;
    }
}

} // namespace platform
