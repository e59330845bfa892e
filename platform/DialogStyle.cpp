/*
 * Overrides a single pixel metric and leaves all other style questions to Fusion.
 */
#include "DialogStyle.h"

#include <QStyleFactory>

namespace platform {

namespace {

constexpr int kCheckBoxLabelSpacing = 4;

} // namespace

// The proxy takes ownership of the style created here.
DialogStyle::DialogStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DialogStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_CheckBoxLabelSpacing)
        return kCheckBoxLabelSpacing;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace platform
