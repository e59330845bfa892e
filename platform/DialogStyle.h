// The one look of every window: the toolkit's Fusion style, with the gap
// between a check box and its text as narrow as dialog templates expect, so
// a short label fits a box laid out in dialog units.
#pragma once

#include <QProxyStyle>

namespace platform {

class DialogStyle : public QProxyStyle {
public:
    DialogStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

} // namespace platform
