/*
 * Turns a dialog template into Qt widgets with window records, so that they can be driven by
 * window messages. BuildDialog makes the dialog's own widget and record, links them to the CDialog
 * object and sets the font, from which the base units are measured. CreateControl uses those units
 * to place a control, and connects button and combo box signals to WM_COMMAND messages for the
 * parent. Labels are lined up with their fields once the controls are in place, and the dialog is
 * left hidden for its caller to show.
 */
#include "DialogBuilder.h"

#include "Button.h"
#include "ComboBox.h"
#include "Dialog.h"
#include "FieldWidthValidator.h"
#include "Font.h"
#include "GroupBox.h"
#include "ProgressCtrl.h"
#include "SliderCtrl.h"
#include "WinApi.h"
#include "WindowRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace platform {

namespace {

// Multiplies in 64 bits and rounds halves away from zero: 7 * 6 / 4 is 10.5 and gives 11, and -7 *
// 6 / 4 gives -11. The denominator must be positive.
int mulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>(product >= 0 ? (product + denominator / 2) / denominator
                                         : (product - denominator / 2) / denominator);
}

// Reads the bytes as Latin-1, one character per byte.
QString qtText(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// The default handling of a kind of control; statics and edits have none of their own.
ControlProc controlProc(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Button:
        return &ButtonDefaultProc;
    case WindowKind::ComboBox:
        return &ComboBoxDefaultProc;
    case WindowKind::Progress:
        return &ProgressDefaultProc;
    case WindowKind::Trackbar:
        return &TrackbarDefaultProc;
    default:
        return nullptr;
    }
}

// A control's style as its window gets it. A template may give only the
// style bits of its kind, as resource scripts do; such a control gets the
// usual child, visible and (for controls that take input) tab-stop bits.
DWORD effectiveStyle(const DialogControl& c)
{
    // A style with WS_CHILD counts as complete and is taken as it stands, so a control can be
    // hidden or kept out of the tab order by leaving those bits out.
    if (c.style & WS_CHILD)
        return c.style;
    DWORD style = c.style | WS_CHILD | WS_VISIBLE;
    // A group box is a button by class but takes no input, so it gets no tab stop.
    const bool groupBox = c.cls == ControlClass::Button && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
    if (!groupBox && (c.cls == ControlClass::Button || c.cls == ControlClass::Edit || c.cls == ControlClass::ComboBox ||
                      c.cls == ControlClass::Trackbar))
        style |= WS_TABSTOP;
    return style;
}

// Tells the parent what happened to a control: the id goes in the low word, the notification code
// in the high word. Nothing is sent once the control's window no longer exists.
void sendCommand(HWND control, UINT code)
{
    if (IsWindow(control))
        SendMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(static_cast<UINT>(control->id), code),
                    reinterpret_cast<LPARAM>(control));
}

// Frames and group boxes lie under the controls they enclose and let clicks through.
void sendToBack(QWidget* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->lower();
}

// Chooses the widget by the type bits of the style. The kind is Button in every case, group boxes
// included, so later code must look at the style again to tell them apart.
QWidget* makeButton(const DialogControl& c, QWidget* parent, WindowKind& kind, HWND dialog)
{
    kind = WindowKind::Button;
    const DWORD type = c.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX)
        return new GroupBox(qtText(c.text), parent);
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
        // A push-like check box is a push button that stays down while checked.
        if (c.style & BS_PUSHLIKE) {
            auto* button = new QPushButton(qtText(c.text), parent);
            button->setCheckable(true);
            button->setAutoDefault(false);
            return button;
        }
        return new QCheckBox(qtText(c.text), parent);
    }
    auto* button = new QPushButton(qtText(c.text), parent);
    button->setAutoDefault(false);
    if (type == BS_DEFPUSHBUTTON) {
        button->setDefault(true);
        // Recorded on the dialog's window as well as on the widget, so the default button can be
        // found by its id.
        dialog->defaultButtonId = c.id;
    }
    return button;
}

QWidget* makeStatic(const DialogControl& c, QWidget* parent)
{
    const DWORD type = c.style & SS_TYPEMASK;
    if (type == SS_ETCHEDFRAME) {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        return frame;
    }
    auto* label = new QLabel(parent);
    // Plain text keeps Qt from treating text that looks like markup as formatting.
    label->setTextFormat(Qt::PlainText);
    if (type == SS_BITMAP) {
        const QPixmap pixmap = QPixmap::fromImage(LoadBitmapImage(c.image));
        label->setPixmap(pixmap);
        // A fixed size marks the label as a picture for CreateControl, which then only moves it
        // and ignores the size in the template.
        label->setFixedSize(pixmap.size());
        return label;
    }
    if (type == SS_ICON) {
        const int size = GetSystemMetrics(SM_CXICON);
        if (HICON icon = LoadIcon(c.image))
            label->setPixmap(icon->icon.pixmap(size, size));
        // Set even when no icon was loaded, so the space is kept.
        label->setFixedSize(size, size);
        return label;
    }
    Qt::Alignment align = Qt::AlignLeft;
    if (type == SS_CENTER)
        align = Qt::AlignHCenter;
    else if (type == SS_RIGHT)
        align = Qt::AlignRight;
    align |= (c.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(align);
    label->setText(qtText(c.text));
    if (c.exStyle & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE))
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return label;
}

// Paints the field's background in the window colour. This changes the widget's own palette, so it
// does not follow a later change of read-only state.
void greyWhenReadOnly(QWidget* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

// The border and scroll bar bits are read from the effective style, the edit's own bits from the
// template.
QWidget* makeEdit(const DialogControl& c, QWidget* parent, DWORD style)
{
    const bool readOnly = (c.style & ES_READONLY) != 0;
    const bool bordered = (style & WS_BORDER) || (c.exStyle & WS_EX_CLIENTEDGE);
    if (c.style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(qtText(c.text), parent);
        edit->setReadOnly(readOnly);
        // The bar is either always or never there, as the style says, and does not come and go
        // with the text.
        edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lines wrap at the widget's width, so no horizontal bar is needed.
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        if (!bordered)
            edit->setFrameStyle(QFrame::NoFrame);
        if (readOnly)
            greyWhenReadOnly(edit);
        return edit;
    }
    auto* edit = new QLineEdit(qtText(c.text), parent);
    edit->setReadOnly(readOnly);
    edit->setFrame(bordered);
    if (readOnly)
        greyWhenReadOnly(edit);
    return edit;
}

QWidget* makeComboBox(const DialogControl& c, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // The two low bits hold the combo box type as a number, not as separate flags, so they are
    // compared as a whole. CBS_DROPDOWNLIST is 3 and contains the bit of CBS_DROPDOWN, which is 2;
    // a plain bit test would make it editable.
    const bool editable = (c.style & 0x3) == CBS_DROPDOWN;
    combo->setEditable(editable);
    if (editable) {
        // Otherwise pressing Enter in the field would add the typed text to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // What the user types is what the field holds: no completion from the list.
        combo->setCompleter(nullptr);
    }
    // CBS_AUTOHSCROLL lets a field scroll sideways while typing; fields with that style go without
    // the validator.
    if (editable && !(c.style & CBS_AUTOHSCROLL))
        combo->lineEdit()->setValidator(new FieldWidthValidator(combo->lineEdit()));
    return combo;
}

// A one-line field whose text a label beside it should line up with.
bool isOneLineField(const QWidget* w) { return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w); }

// A label of plain text drawn from the top of its box.
bool isTopAlignedLabel(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->text().isEmpty() && label->pixmap().isNull() && label->frameShape() == QFrame::NoFrame &&
           (label->alignment() & Qt::AlignTop);
}

// The field on the same line as a label, nearest to it: the label starts in
// the field's upper half and is no taller than the field.
QWidget* fieldBeside(const QWidget* label, const QList<QWidget*>& fields)
{
    const QRect l = label->geometry();
    QWidget* nearest = nullptr;
    int nearestGap = 0;
    for (QWidget* field : fields) {
        const QRect f = field->geometry();
        // For a field at top 50 with height 20, a label may start from 48 to 59: two pixels above
        // are tolerated, and the lower half is out.
        const bool sameLine = l.top() >= f.top() - 2 && l.top() < f.top() + f.height() / 2 && l.height() <= f.height();
        if (!sameLine || l.intersects(f))
            continue;
        // The gap is measured from whichever side the label lies on. A label from 10 to 50 and a
        // field starting at 60 are 10 apart; on equal gaps the field found first wins.
        const int gap = l.left() >= f.left() ? l.left() - (f.left() + f.width()) : f.left() - (l.left() + l.width());
        if (!nearest || gap < nearestGap) {
            nearest = field;
            nearestGap = gap;
        }
    }
    return nearest;
}

// A label beside a one-line field shows its text on the field's text line.
// The field centres its text in its box, and the label gets the field's
// height and centres its text too, which lines the two up whatever the
// heights their templates give them.
void lineUpLabelsWithFields(QWidget* dialog)
{
    QList<QWidget*> fields;
    QList<QLabel*> labels;
    // Fields and labels are collected before any are matched, so their order in the template does
    // not matter. Widgets without a window record are passed over.
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!WindowFromWidgetExact(child))
            continue;
        if (isOneLineField(child))
            fields << child;
        else if (isTopAlignedLabel(child))
            labels << static_cast<QLabel*>(child);
    }
    for (QLabel* label : labels) {
        if (const QWidget* field = fieldBeside(label, fields)) {
            label->setGeometry(label->x(), field->y(), label->width(), field->height());
            // Only the vertical part changes; a centred or right-aligned label stays so.
            label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        }
    }
}

} // namespace

// A horizontal dialog unit is a quarter of the base width: 50 units with a base width of 6 are 75
// pixels.
int DialogUnitsToPixelsX(int units, SIZE baseUnits) { return mulDiv(units, baseUnits.cx, 4); }

// A vertical unit is an eighth of the base height: 14 units with a base height of 13 are 22.75,
// rounded to 23.
int DialogUnitsToPixelsY(int units, SIZE baseUnits) { return mulDiv(units, baseUnits.cy, 8); }

// Creates one control inside the dialog and returns its window. The dialog must already have its
// widget, and baseUnits must come from the dialog's font. The steps build on each other: widget,
// position, record, signals, list items, and visibility last.
HWND CreateControl(const DialogControl& c, HWND dialog, SIZE baseUnits)
{
    QWidget* parent = dialog->widget;
    const DWORD style = effectiveStyle(c);
    WindowKind kind = WindowKind::Static;
    QWidget* widget = nullptr;
    switch (c.cls) {
    case ControlClass::Button:
        widget = makeButton(c, parent, kind, dialog);
        break;
    case ControlClass::Static:
        kind = WindowKind::Static;
        widget = makeStatic(c, parent);
        break;
    case ControlClass::Edit:
        kind = WindowKind::Edit;
        widget = makeEdit(c, parent, style);
        break;
    case ControlClass::ComboBox:
        kind = WindowKind::ComboBox;
        widget = makeComboBox(c, parent);
        break;
    case ControlClass::Progress: {
        kind = WindowKind::Progress;
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        widget = bar;
        break;
    }
    case ControlClass::Trackbar: {
        kind = WindowKind::Trackbar;
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(0, 100);
        slider->setTickPosition((c.style & TBS_NOTICKS) ? QSlider::NoTicks
                                : (c.style & TBS_BOTH)  ? QSlider::TicksBothSides
                                                        : QSlider::TicksBelow);
        widget = slider;
        break;
    }
    case ControlClass::ListView:
        // No widget is made here for a list view, so callers must expect null.
        return nullptr;
    }

    const int left = DialogUnitsToPixelsX(c.x, baseUnits);
    const int top = DialogUnitsToPixelsY(c.y, baseUnits);
    // The size is the difference of two rounded edges, so controls that touch in the template also
    // touch on screen. With a base width of 6, a control at 3 that is 3 wide runs from 5 to 9, and
    // its neighbour at 6 starts at 9; converting the width alone would give 5 and overlap.
    int width = DialogUnitsToPixelsX(c.x + c.cx, baseUnits) - left;
    int height = DialogUnitsToPixelsY(c.y + c.cy, baseUnits) - top;
    if (c.cls == ControlClass::ComboBox) {
        // A combo box's template height is that of its open list.
        auto* combo = static_cast<QComboBox*>(widget);
        // Turns the list height into a number of rows: 100 pixels with a font 16 high gives 100 /
        // 20 = 5, and at least one row. The closed box then takes its natural height.
        combo->setMaxVisibleItems(std::max(1, height / std::max(1, combo->fontMetrics().height() + 4)));
        height = combo->sizeHint().height();
    }
    if (qobject_cast<QCheckBox*>(widget)) {
        // A box laid out for its square alone must show the whole square.
        const int square = widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
        width = std::max(width, square);
    }
    if (widget->minimumSize() == widget->maximumSize() && widget->minimumWidth() > 0)
        widget->move(left, top); // pictures keep the size of their image
    else
        widget->setGeometry(left, top, width, height);

    // A control without the tab stop bit gets no focus from a mouse click either.
    widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    HWND record = CreateWindowRecord(widget, kind, style, c.exStyle, c.id, nullptr, nullptr);
    // Must be set before the items are added below, since CB_ADDSTRING is carried out by this
    // procedure.
    record->controlProc = controlProc(kind);

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const bool manualCheck = (c.style & BS_TYPEMASK) == BS_CHECKBOX;
        QObject::connect(button, &QAbstractButton::clicked, button, [record, button, manualCheck](bool checked) {
            // A plain check box changes only when the program says so.
            if (manualCheck)
                button->setChecked(!checked);
            sendCommand(record, BN_CLICKED);
        });
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // The signals activated and textEdited come from the user's actions, not from changes made
        // by the program, so filling the list below sends no commands.
        QObject::connect(combo, &QComboBox::activated, combo, [record] { sendCommand(record, CBN_SELCHANGE); });
        if (combo->lineEdit())
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                             [record] { sendCommand(record, CBN_EDITCHANGE); });
        for (const std::string& item : c.items)
            SendMessage(record, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    if (kind == WindowKind::Button && (c.style & BS_TYPEMASK) == BS_GROUPBOX)
        sendToBack(widget);
    if (c.cls == ControlClass::Static && (c.style & SS_TYPEMASK) == SS_ETCHEDFRAME)
        sendToBack(widget);
    widget->setVisible((style & WS_VISIBLE) != 0);
    return record;
}

// Builds the whole dialog and leaves it hidden. The record, font and base units must be ready
// before the first control is made, because CreateControl depends on them. With a null parent the
// widget is a top-level window without an owner.
void BuildDialog(const DialogTemplate& t, CDialog* dialog, HWND parent)
{
    const bool child = (t.style & WS_CHILD) != 0;
    QWidget* parentWidget = parent ? parent->widget.data() : nullptr;
    QWidget* widget = nullptr;
    if (child) {
        widget = new QWidget(parentWidget);
    } else {
        Qt::WindowFlags flags;
        if (t.style & WS_CAPTION) {
            // CustomizeWindowHint switches off Qt's default title bar buttons, so the dialog gets
            // just those its style asks for.
            flags = (parentWidget ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (t.style & WS_SYSMENU)
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (t.style & WS_MINIMIZEBOX)
                flags |= Qt::WindowMinimizeButtonHint;
        } else {
            flags = Qt::FramelessWindowHint | Qt::Window;
        }
        if (t.exStyle & WS_EX_TOOLWINDOW)
            flags |= Qt::Tool;
        if (t.exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        widget = new QWidget(parentWidget, flags);
        // A tool window without a caption is a floating readout: it appears
        // without taking the focus from the window the user works in.
        if ((t.exStyle & WS_EX_TOOLWINDOW) && !(t.style & WS_CAPTION))
            widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }

    HWND hWnd =
        CreateWindowRecord(widget, WindowKind::Dialog, t.style, t.exStyle, 0, child ? nullptr : parent, &AfxWndProc);
    // Object and window point at each other from here on, before any control is created.
    hWnd->object = dialog;
    dialog->m_hWnd = hWnd;

    // The record owns this font, and its font pointer refers to the same object, so the two must
    // be replaced together.
    hWnd->ownFont = std::make_unique<CFont>();
    const LOGFONT logFont = DialogLogFont(t.fontFace, t.pointSize);
    hWnd->ownFont->CreateFontIndirect(&logFont);
    hWnd->font = hWnd->ownFont.get();
    widget->setFont(hWnd->ownFont->QtFont());
    const SIZE baseUnits = BaseUnits(hWnd->ownFont->QtFont());

    const QSize client(DialogUnitsToPixelsX(t.cx, baseUnits), DialogUnitsToPixelsY(t.cy, baseUnits));
    // A dialog without a sizing border cannot be resized by the user; child dialogs stay resizable
    // so their parent can fit them.
    if (!child && !(t.style & WS_THICKFRAME))
        widget->setFixedSize(client);
    else
        widget->resize(client);
    widget->setWindowTitle(qtText(t.caption));
    // A dialog paints its face in the window colour, children included.
    widget->setAutoFillBackground(true);

    // Controls are created in template order, which is also Qt's initial tab order.
    for (const DialogControl& c : t.controls)
        CreateControl(c, hWnd, baseUnits);
    // Needs the final geometry of the controls, so it comes after the loop.
    lineUpLabelsWithFields(widget);
    widget->hide();
}

// Selects the text of a one-line field, so that typing replaces it. Other controls, multi-line
// edits included, just take the focus.
void FocusDialogControl(HWND control)
{
    if (!IsLive(control))
        return;
    control->widget->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control->widget.data()))
        edit->selectAll();
}

// Takes the first child, nested ones included, that has a window, accepts the Tab key, and is
// neither disabled nor hidden. If there is none the focus stays where it is.
void FocusFirstTabStop(HWND dialog)
{
    for (QWidget* child : dialog->widget->findChildren<QWidget*>()) {
        HWND control = WindowFromWidgetExact(child);
        // isHidden() is false for a control that is merely waiting for its dialog to be shown, so
        // this works before the dialog is on screen, where isVisible() would reject every control.
        if (control && (child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && !child->isHidden()) {
            FocusDialogControl(control);
            return;
        }
    }
}

} // namespace platform
