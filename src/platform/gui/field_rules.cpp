#include "platform/gui/field_rules.h"

#include "platform/gui/visual_style.h"
#include "platform/text_codec.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace zel {

namespace {
const QString kRefusedStyle = backgroundStyle(QColor(255, 0, 0));
}

TypedTextValidator::TypedTextValidator(int maxLength, bool upper, QObject* parent)
    : QValidator(parent), maxLength_(maxLength), upper_(upper) {}

QValidator::State TypedTextValidator::validate(QString& input, int& pos) const {
    // Every letter the log can hold is kept (Ñ, Ç, É); one it cannot is folded as the log
    // folds it, so the field already shows what will be saved.
    const auto rule = [this](QStringView s) {
        return upper_ ? text::upperForLog(s) : text::foldToWindows1252(s);
    };
    const QString ruled = rule(input);
    if (ruled != input) {
        // The cursor stays after what was typed, however the rule changed the length.
        pos = int(rule(QStringView(input).left(qBound(0, pos, int(input.size())))).size());
        input = ruled;
    }
    return (maxLength_ > 0 && input.size() > maxLength_) ? Invalid : Acceptable;
}

void limitTypedText(QLineEdit* edit, int maxLength, bool upper) {
    if (edit) edit->setValidator(new TypedTextValidator(maxLength, upper, edit));
}

void upperCaseTyping(QComboBox* box) {
    if (box && box->isEditable()) box->setValidator(new TypedTextValidator(0, true, box));
}

void limitTypedText(QPlainTextEdit* box, bool upper) {
    if (!box) return;
    auto* rule = new TypedTextValidator(0, upper, box);
    QObject::connect(box, &QPlainTextEdit::textChanged, rule, [box, rule] {
        QString text = box->toPlainText();
        int pos = box->textCursor().position();
        const QString before = text;
        rule->validate(text, pos);
        if (text == before) return;
        // Setting the ruled text calls this again, and then it is unchanged.
        box->setPlainText(text);
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(qBound(0, pos, int(text.size())));
        box->setTextCursor(cursor);
    });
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
    field->setStyleSheet(kRefusedStyle);
    QPointer<QWidget> guard(field);
    QTimer::singleShot(ms, field, [guard] {
        if (!guard) return;
        guard->setStyleSheet(guard->property("zelStyleBeforeFlash").toString());
        guard->setProperty("zelFlashing", false);
    });
}

} // namespace zel
