#pragma once
#include "platform/app_context.h"

#include <QList>
#include <QPoint>
#include <QWidget>

class QTableWidget;
class TForm1;

// Earlier QSOs with one station: call, date, UTC, band, mode and the log row of each.
class TForm17 : public QWidget {
    Q_OBJECT
  public:
    TForm17(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm17() override;

    // Refills the list with every QSO row whose call is exactly `call` and shows it.
    void showEarlierQsos(const QString& call);
    // Selects in the log the QSO of list row `row`; the empty last row does nothing.
    void StringGrid1DblClick(int row);

    QTableWidget* StringGrid1 = nullptr;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    // Wide enough for every column, beside the log the first time, where it was left after.
    void placeAndSize();

    zel::AppContext& ctx_;
    bool placed_ = false;
    QPoint lastFramePos_;
    TForm1* main_;
    // Row ids of the listed QSOs: the log may be sorted or shortened while the list shows.
    QList<quint64> rowIds_;
};

extern TForm17* Form17;
