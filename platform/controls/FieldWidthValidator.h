// Keeps the text of an edit field that does not scroll within what the field
// shows: typed or pasted text that would not fit is refused. Internal to the
// layer; text the program sets is not checked.
#pragma once

#include <QValidator>

class QLineEdit;

namespace platform {

class FieldWidthValidator : public QValidator {
public:
    explicit FieldWidthValidator(QLineEdit* field);
    State validate(QString& input, int& pos) const override;

private:
    QLineEdit* m_field;
};

} // namespace platform
