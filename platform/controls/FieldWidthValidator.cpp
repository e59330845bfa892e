#include "FieldWidthValidator.h"

#include <QLineEdit>

namespace platform {

namespace {

// The toolkit leaves this much room between a field's edge and its text, on each side.
constexpr int kInnerMargin = 2;

} // namespace

FieldWidthValidator::FieldWidthValidator(QLineEdit* field) : QValidator(field), m_field(field) {}

QValidator::State FieldWidthValidator::validate(QString& input, int&) const
{
    const QMargins margins = m_field->textMargins();
    const int room = m_field->contentsRect().width() - margins.left() - margins.right() - 2 * kInnerMargin;
    return m_field->fontMetrics().horizontalAdvance(input) < room ? Acceptable : Invalid;
}

} // namespace platform
