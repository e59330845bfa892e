// The widget of a group box: an etched frame whose top line runs through the
// middle of its title, as dialog templates expect. The title is the widget's
// window title.
#pragma once

#include <QWidget>

namespace platform {

class GroupBox : public QWidget {
public:
    GroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace platform
