/*
 * Hands the desktop id to Qt, read as Latin-1 text.
 */
#include "AppUserModel.h"

#include <QGuiApplication>

void SetCurrentProcessExplicitAppUserModelID(const char* desktopId)
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
}
