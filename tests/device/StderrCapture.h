// Everything the library writes to stderr while the object lives, read back
// once with text().
#ifndef KIVO_TESTS_STDERRCAPTURE_H
#define KIVO_TESTS_STDERRCAPTURE_H

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

// Points the stderr descriptor itself at a temporary file, so writes that bypass C stdio are
// caught too. text() puts stderr back before reading; the destructor does it if text() was not
// called.
class StderrCapture {
public:
    StderrCapture() : saved_(::dup(STDERR_FILENO)) {
        file_.open();
        ::fflush(stderr);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        ::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        // Marks the saved descriptor as closed, so a second restore() does nothing.
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_;
};

#endif
