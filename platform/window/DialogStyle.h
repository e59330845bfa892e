// The one look of every window: the toolkit's Fusion style, with the gap
// between a check box and its text as narrow as dialog templates expect, so
// a short label fits a box laid out in dialog units, and drop-down lists that
// open below their box with the height the template gives them.
#pragma once

#include <QProxyStyle>

namespace platform {

class DialogStyle : public QProxyStyle {
public:
    DialogStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

} // namespace platform
