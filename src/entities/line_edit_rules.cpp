#include "entities/line_edit_rules.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace zel {

namespace {
class TypedTextValidator : public QValidator {
  public:
    TypedTextValidator(int maxLength, bool upper, QObject* parent)
        : QValidator(parent), maxLength_(maxLength), upper_(upper) {}

    State validate(QString& input, int&) const override {
        if (upper_) input = input.toUpper();
        return (maxLength_ > 0 && input.size() > maxLength_) ? Invalid : Acceptable;
    }

  private:
    int maxLength_;
    bool upper_;
};
} // namespace

void limitTypedText(QLineEdit* edit, int maxLength, bool upper) {
    edit->setValidator(new TypedTextValidator(maxLength, upper, edit));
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
