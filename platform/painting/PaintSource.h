// What a drawing context on a window asks of the room that paints windows:
// painting sits below windows and knows one only by its handle.
#pragma once

#include "WinTypes.h"

#include <QFont>

#include <optional>

class QPainter;

namespace platform {

class PaintSource {
public:
    // The painter of the paint event being delivered to hWnd, opened on
    // demand; null outside one.
    virtual QPainter* paintPainter(HWND hWnd) = 0;
    // The font the window draws its own text in; none once its widget is gone.
    virtual std::optional<QFont> windowFont(HWND hWnd) const = 0;

    static void Install(PaintSource* source);
    // Null until the first window exists.
    static PaintSource* Installed();

protected:
    ~PaintSource() = default;
};

} // namespace platform
