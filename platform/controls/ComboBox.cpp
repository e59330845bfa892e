/*
 * Runs a combo box by messages: the CComboBox methods pack their arguments into SendMessage, and
 * ComboBoxDefaultProc carries the messages out on the QComboBox behind the window. Text crosses as
 * a pointer to Latin-1 bytes in the LPARAM, so the caller's string or buffer must stay valid
 * during the call. CB_ERR, which is negative, reports a bad index or a failed search.
 */
#include "ComboBox.h"

#include "WindowRecord.h"

#include <QComboBox>
#include <QLineEdit>

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

int CComboBox::AddString(const std::string& text)
{
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }

int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }

int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }

std::string CComboBox::GetLBText(int index) const
{
    // The length must be asked first, because CB_GETLBTEXT fills a buffer without knowing its
    // size. A bad index gives CB_ERR here and so an empty string.
    const auto length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return text;
}

int CComboBox::FindString(int start, const std::string& text) const
{
    return static_cast<int>(
        SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text.c_str())));
}

int CComboBox::SelectString(int start, const std::string& text)
{
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text.c_str())));
}

void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }

namespace platform {

namespace {

QString fromLatin1(LPARAM text) { return QString::fromLatin1(reinterpret_cast<const char*>(text)); }

int findPrefix(const QComboBox* combo, int start, const QString& prefix)
{
    const int count = combo->count();
    if (count == 0)
        return CB_ERR;
    // The search starts behind start and wraps, testing start itself last: with 3 items and start
    // 1 the order is 2, 0, 1. A start of -1 or past the end begins at 0.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        if (combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return CB_ERR;
}

int select(QComboBox* combo, int index)
{
    if (index < 0 || index >= combo->count()) {
        // A bad index clears the selection, so SetCurSel(-1) deselects and still answers CB_ERR.
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

} // namespace

LRESULT ComboBoxDefaultProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    auto* combo = qobject_cast<QComboBox*>(hWnd->widget.data());
    if (!combo)
        return 0;
    handled = true;
    // An index of -1 sent as an unsigned WPARAM becomes -1 again here.
    const int index = static_cast<int>(wParam);
    switch (message) {
    case CB_ADDSTRING: {
        const QString text = fromLatin1(lParam);
        int at = combo->count();
        if (hWnd->style & CBS_SORT) {
            at = 0;
            // Equal texts are passed over, so duplicates keep their order of insertion: b added to
            // a, B, c lands at 2.
            while (at < combo->count() && QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0)
                ++at;
        }
        // Both are read before the insert, since QComboBox makes the first item added to an empty
        // list current.
        const QString editText = combo->isEditable() ? combo->currentText() : QString();
        const bool noSelection = combo->currentIndex() < 0;
        combo->insertItem(at, text);
        // Adding to the list leaves the text field as the user left it, and
        // a list without a selected item without one.
        if (combo->isEditable() && combo->currentText() != editText)
            combo->setEditText(editText);
        else if (!combo->isEditable() && noSelection)
            combo->setCurrentIndex(-1);
        return at;
    }
    case CB_GETCOUNT:
        return combo->count();
    case CB_GETCURSEL:
        return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
    case CB_SETCURSEL:
        return select(combo, index);
    case CB_GETLBTEXTLEN:
        return index >= 0 && index < combo->count() ? combo->itemText(index).size() : CB_ERR;
    case CB_GETLBTEXT: {
        if (index < 0 || index >= combo->count())
            return CB_ERR;
        const QByteArray text = combo->itemText(index).toLatin1();
        // No terminating zero is written; the buffer must hold as many bytes as CB_GETLBTEXTLEN
        // reports.
        std::copy(text.begin(), text.end(), reinterpret_cast<char*>(lParam));
        return text.size();
    }
    case CB_RESETCONTENT:
        combo->clear();
        return 0;
    case CB_FINDSTRING:
        return findPrefix(combo, index, fromLatin1(lParam));
    case CB_SELECTSTRING: {
        const int found = findPrefix(combo, index, fromLatin1(lParam));
        // Without a match the selection stays as it was, unlike CB_SETCURSEL with a bad index.
        return found == CB_ERR ? CB_ERR : select(combo, found);
    }
    default:
        handled = false;
        return 0;
    }
}

} // namespace platform
