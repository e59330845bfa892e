/*
 * Shows a message box with one or two buttons and returns the ID of the chosen one. Both entry
 * points end in AfxMessageBoxFor, which asks an installed Answerer first and opens a Qt box only
 * when there is none. The type packs the button set in its lowest four bits, the icon in the next
 * four and the default button above them.
 */
#include "MessageBox.h"

#include "Answerer.h"
#include "Wnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The answer when an Answerer gives none: that of the default button. MB_YESNO with MB_DEFBUTTON2
// gives IDNO, while a lone OK button gives IDOK whatever the flag says.
int defaultAnswer(UINT type)
{
    const bool second = (type & MB_DEFBUTTON2) != 0;
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
        return second ? IDNO : IDYES;
    default:
        return IDOK;
    }
}

QMessageBox::Icon iconOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QString fromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

// The empty caption makes AfxMessageBoxFor put the application's name in the title.
int AfxMessageBox(const std::string& text, UINT type) { return AfxMessageBoxFor(AfxGetMainWnd(), text, {}, type); }

int AfxMessageBoxFor(CWnd* owner, const std::string& text, const std::string& caption, UINT type)
{
    const std::string title = caption.empty() ? QApplication::applicationName().toStdString() : caption;
    if (platform::Answerer* answerer = platform::Answerer::Installed())
        return answerer->AnswerMessageBox(text, title, type).value_or(defaultAnswer(type));

    QWidget* parent = owner ? owner->Widget() : nullptr;
    // Windows puts a line break as "\r\n"; the toolkit wants "\n".
    QString message = fromLatin1(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(iconOf(type), fromLatin1(title), message, QMessageBox::NoButton, parent);
    // The first button and its answer, and the second (none for MB_OK).
    const bool yesNo = (type & 0xF) == MB_YESNO;
    QPushButton* first = box.addButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    QPushButton* second = yesNo                         ? box.addButton(QMessageBox::No)
                          : (type & 0xF) == MB_OKCANCEL ? box.addButton(QMessageBox::Cancel)
                                                        : nullptr;
    box.setDefaultButton(second && (type & MB_DEFBUTTON2) ? second : first);
    // Escape or closing the window then counts as a click on No or Cancel, so the test after exec
    // sees it as the second button. With a lone OK button, closing the box gives IDOK.
    if (second)
        box.setEscapeButton(second);
    box.exec();
    if (second && box.clickedButton() == second)
        return yesNo ? IDNO : IDCANCEL;
    return yesNo ? IDYES : IDOK;
}
