#pragma once
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

// About box.
class TForm16 : public QDialog {
    Q_OBJECT
  public:
    TForm16(const QString& styleName, QWidget* parent = nullptr);
    void FormShow();

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label3 = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QString styleName_;
};

extern TForm16* Form16;
