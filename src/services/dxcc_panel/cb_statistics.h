#pragma once
#include "platform/app_context.h"
#include "services/dxcc_panel/award_tracking.h"

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>

class TForm1;

// CB statistics "Estadísticas CB27": every 11-metre division with its state, and the
// divisions worked and confirmed.
class TForm35 : public QDialog {
    Q_OBJECT
  public:
    TForm35(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);

    void setEntityTables(const zel::EntityTables* tables) { tables_ = tables; }
    // "Actualizar": rebuilds the division list and the counts.
    void Button1Click();
    // Paints the state cell of `row`.
    void StringGrid1DrawCell(int row);

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Button1 = nullptr;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
    const zel::EntityTables* tables_ = nullptr;
};

extern TForm35* Form35;
