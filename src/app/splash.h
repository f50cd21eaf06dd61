#pragma once
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

// Splash window shown while the other windows are created.
class TForm36 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm36(QWidget* parent = nullptr);
    ~TForm36() override;
    void FormShow();
    // Positions above the bar's maximum stay at the maximum.
    void setBar(int position);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

extern TForm36* Form36;
