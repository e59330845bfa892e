#pragma once

#include <QObject>

namespace kivotest {

// The base of a program test class: the modal windows it opens are answered
// by script (ScriptedAnswers), and each test function starts on a fresh fake
// library with no answers queued.
class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
};

} // namespace kivotest
