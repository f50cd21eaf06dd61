#include "platform/gui/field_rules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace zel {

namespace {
const QString kRefusedStyle = QStringLiteral("background-color: rgb(255,0,0);");
}

TypedTextValidator::TypedTextValidator(int maxLength, bool upper, QObject* parent)
    : QValidator(parent), maxLength_(maxLength), upper_(upper) {}

QValidator::State TypedTextValidator::validate(QString& input, int&) const {
    if (upper_) input = input.toUpper();
    return (maxLength_ > 0 && input.size() > maxLength_) ? Invalid : Acceptable;
}

void limitTypedText(QLineEdit* edit, int maxLength, bool upper) {
    if (edit) edit->setValidator(new TypedTextValidator(maxLength, upper, edit));
}

void upperCaseTyping(QComboBox* box) {
    if (box && box->isEditable()) box->setValidator(new TypedTextValidator(0, true, box));
}

void paintRefused(QWidget* field) {
    if (field) field->setStyleSheet(kRefusedStyle);
}

void clearRefused(QWidget* field) {
    if (field && field->styleSheet() == kRefusedStyle) field->setStyleSheet(QString());
}

bool isRefused(const QWidget* field) {
    return field && field->styleSheet() == kRefusedStyle;
}

void flashRed(QWidget* field, int ms) {
    if (!field) return;
    if (!field->property("zelFlashing").toBool())
        field->setProperty("zelStyleBeforeFlash", field->styleSheet());
    field->setProperty("zelFlashing", true);
    field->setStyleSheet(QStringLiteral("background-color: red;"));
    QPointer<QWidget> guard(field);
    QTimer::singleShot(ms, field, [guard] {
        if (!guard) return;
        guard->setStyleSheet(guard->property("zelStyleBeforeFlash").toString());
        guard->setProperty("zelFlashing", false);
    });
}

} // namespace zel
