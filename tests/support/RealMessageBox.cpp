/*
 * Passes a message box to a callback while the call that opened it is still blocked, using a timer
 * that ticks in the box's own loop.
 */
#include "RealMessageBox.h"

#include "ScriptedAnswers.h"

#include <QApplication>
#include <QTimer>

namespace kivotest {

void withRealMessageBox(const std::function<void()>& open, const std::function<void(QMessageBox&)>& user)
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped first, so that user is called only once even if it processes events.
        poll.stop();
        user(*box);
    });
    poll.start();
    ScriptedAnswers::Disable();
    open();
    ScriptedAnswers::Enable();
}

} // namespace kivotest
