/*
 * Keeps one global TForm24 that hands trimmed, non-empty commands to its UrlOpener; the pointer is
 * cleared when that same instance is destroyed.
 */
#include "printing/shell_open.h"

TForm24* Form24 = nullptr;

TForm24::TForm24(zel::UrlOpener* opener, QWidget* parent) : zel::HolderForm(parent), opener_(opener) {
    Form24 = this;
    setWindowTitle(QStringLiteral("Form24"));
}

TForm24::~TForm24() {
    if (Form24 == this) Form24 = nullptr;
}

void TForm24::Open(const QString& command) {
    if (opener_ && !command.trimmed().isEmpty()) opener_->open(command.trimmed());
}
