#include "MessageBox.h"

#include "Answerer.h"
#include "WinApi.h"
#include "WindowRecord.h"
#include "Wnd.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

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

// A box given no owner belongs to the window the user works in: the
// program's active window; with the program in the background, the dialog
// that blocks the others; else the main window.
HWND safeOwner()
{
    if (HWND active = GetActiveWindow())
        return active;
    if (HWND modal = platform::WindowFromWidget(QApplication::activeModalWidget()))
        return modal;
    const CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

// The toolkit sizes a box to its text alone, and a window manager cuts a
// title short that its bar cannot hold beside the window's icon and buttons:
// the box gets room for the title in a bold face, as title bars use, and for
// six squares as high as the bar (icon, three buttons and the gaps; openbox
// cut "kivoconf" to "k..." with four).
void makeRoomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int barHeight = metrics.height() + 8;
    const QMargins margins = grid->contentsMargins();
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * barHeight - margins.left() - margins.right();
    // An empty row adds no spacing, yet its width counts.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

int AfxMessageBox(const std::string& text, UINT type) { return AfxMessageBoxFor(nullptr, text, {}, type); }

int AfxMessageBoxFor(CWnd* owner, const std::string& text, const std::string& caption, UINT type)
{
    const std::string title = caption.empty() ? QApplication::applicationName().toStdString() : caption;
    HWND ownerWindow = owner ? platform::TopLevelWindow(owner->m_hWnd) : safeOwner();
    if (platform::Answerer* answerer = platform::Answerer::Installed())
        return answerer->AnswerMessageBox(ownerWindow, text, title, type).value_or(defaultAnswer(type));

    QWidget* parent = platform::IsLive(ownerWindow) ? ownerWindow->widget.data() : nullptr;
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
    if (second)
        box.setEscapeButton(second);
    makeRoomForTitle(box);
    box.exec();
    // The focus goes back to the window the box belongs to, whatever window
    // a window manager (or none) would give it to.
    if (parent && parent->isVisible())
        parent->activateWindow();
    if (second && box.clickedButton() == second)
        return yesNo ? IDNO : IDCANCEL;
    return yesNo ? IDYES : IDOK;
}
