#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zel {
struct AppContext;
}

// Locator calculator (Form54): converts between locators and coordinates on two sides
// and gives the distance and azimuth from side 1 to side 2.
class TForm54 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm54(zel::AppContext& ctx, QWidget* parent = nullptr);
    ~TForm54() override;

    void FormShow();
    void Button1Click(); // side 1: coordinates -> locator
    void Button2Click(); // side 1: locator -> coordinates
    void Button4Click(); // side 2: coordinates -> locator
    void Button5Click(); // side 2: locator -> coordinates
    void Button3Click(); // close

    QLineEdit* Edit1 = nullptr; // latitude 1
    QLineEdit* Edit2 = nullptr; // longitude 1
    QLineEdit* Edit3 = nullptr; // locator 1
    QLineEdit* Edit4 = nullptr; // latitude 2
    QLineEdit* Edit5 = nullptr; // longitude 2
    QLineEdit* Edit6 = nullptr; // locator 2
    QLabel* Label8 = nullptr;   // distance
    QLabel* Label9 = nullptr;   // azimuth
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool toLocator(QLineEdit* lat, QLineEdit* lon, QLineEdit* locator);
    bool toCoordinates(QLineEdit* locator, QLineEdit* lat, QLineEdit* lon);
    void computePair(QLineEdit* otherLat, QLineEdit* otherLon);

    zel::AppContext& ctx_;
};

extern TForm54* Form54;
