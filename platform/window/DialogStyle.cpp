/*
 * Wraps the Fusion style and replaces two of its answers, the check box label gap and the combo
 * box popup hint. Other metrics and hints pass through to Fusion.
 */
#include "DialogStyle.h"

#include <QStyleFactory>

namespace platform {

namespace {

constexpr int kCheckBoxLabelSpacing = 4;

} // namespace

DialogStyle::DialogStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DialogStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_CheckBoxLabelSpacing)
        return kCheckBoxLabelSpacing;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int DialogStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    // Zero asks for a plain drop-down list instead of a menu-like popup laid over the box.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace platform
