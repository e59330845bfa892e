// Turns the toolkit's events into window messages and back. Internal to the
// layer: one object per process, created with the first window.
#pragma once

#include "PaintSource.h"
#include "WinConstants.h"

#include <QImage>
#include <QObject>
#include <QPainter>

#include <memory>
#include <unordered_map>

class QWidget;

namespace platform {

// A toolkit event being delivered as a message: when the message reaches the
// default handling, the toolkit handles the event as it would have.
struct ToolkitEventFrame {
    HWND hwnd;
    UINT message;
    bool passToToolkit = false;
};

class MessageBridge : public QObject, public PaintSource {
public:
    static MessageBridge& instance();

    void watch(QWidget* widget);
    int startTimer(HWND hWnd, UINT_PTR id, UINT elapseMs);
    void stopTimer(int toolkitTimerId);
    void post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The default handling asks whether the message stands for a toolkit event.
    bool passToToolkit(HWND hWnd, UINT message);
    // Where the pointer was at the last mouse event, in screen coordinates;
    // asking the display server on every message would cost a round trip.
    POINT lastCursorPos() const { return m_lastCursorPos; }
    QPainter* paintPainter(HWND hWnd) override;
    std::optional<QFont> windowFont(HWND hWnd) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    MessageBridge();
    bool deliver(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool deliverPaint(HWND hWnd);
    bool handleDialogKey(HWND hWnd, int key);
    void showSystemMenu(HWND hWnd, QPoint globalPos);

    struct TimerTarget {
        std::uint64_t serial;
        UINT_PTR id;
    };
    std::unordered_map<int, TimerTarget> m_timers;
    std::vector<ToolkitEventFrame*> m_frames;
    struct PaintFrame {
        HWND hwnd;
        std::unique_ptr<QPainter> painter;
        QImage canvas; // of a window with a colour key
    };
    std::vector<PaintFrame*> m_paints;
    POINT m_lastCursorPos;
};

} // namespace platform
