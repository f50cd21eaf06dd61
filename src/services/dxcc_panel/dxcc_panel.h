#pragma once
#include "platform/app_context.h"
#include "services/dxcc_panel/award_tracking.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QList>

class TForm1;

// DXCC panel "Control DXCC": the bands and mode groups one entity has been worked and
// confirmed on.
class TForm34 : public QDialog {
    Q_OBJECT
  public:
    TForm34(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);

    // Where the entity list comes from; the holder window's tables unless a test says so.
    void setEntityTables(const zel::EntityTables* tables) { tables_ = tables; }
    // Fills the entity list and selects its first item, colouring nothing.
    void FormCreate();
    // Colours the matrix for the chosen entity.
    void ComboBox1Change();

    static QColor colorOf(zel::SquareState state);
    zel::SquareState squareState(int square) const { return states_[size_t(square)]; }

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QList<QFrame*> Shape; // Shape1 ... Shape80 at 0 ... 79

  private:
    void paint(const zel::DxccMatrix& matrix);

    zel::AppContext& ctx_;
    TForm1* main_;
    const zel::EntityTables* tables_ = nullptr;
    zel::DxccMatrix states_{};
};

extern TForm34* Form34;
