#pragma once

#include <QMessageBox>

#include <functional>

namespace kivotest {

// Runs `open`, which shows a message box, with the scripted answers off, so
// the real box comes up; `user` acts on it once it is shown (from the box's
// own loop) and must close it.
void withRealMessageBox(const std::function<void()>& open, const std::function<void(QMessageBox&)>& user);

} // namespace kivotest
