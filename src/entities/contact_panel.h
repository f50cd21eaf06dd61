#pragma once
#include "entities/contact_lookup.h"

#include <QGroupBox>

class QLabel;

namespace zel {
struct AppContext;
class LogGrid;
} // namespace zel

// "Contacto Actual" panel of the log window: entity, zones, local time, locator, distance
// and bearings of the call being typed or of the selected log row.
class ContactoActualPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit ContactoActualPanel(zel::AppContext& ctx, QWidget* parent = nullptr);
    ~ContactoActualPanel() override;

    // The tables to look calls up in (Form2's); nothing is found until they are set.
    void setEntityTables(const zel::EntityTables& tables);
    // The log whose rows `selectLogRow` shows. A reload, sort or deleted row makes the
    // next selection look its row up again.
    void setLogGrid(zel::LogGrid* grid);

    // Looks `indi` up for band `banda` at once and shows it. `currentRowLocator` is the
    // locator cell of the log's current row: with 4 or 6 characters it is shown (and
    // measured to) instead of the entity's own locator.
    void damedatos(const QString& indi, const QString& banda, const QString& currentRowLocator = {});

    // The log selection moved to `row`: a QSO row other than the last one shown gets its
    // look-up in the background; the panel shows "--" meanwhile.
    void selectLogRow(int row);
    // Looks QSO row `row` up in the background and shows it when done, unless the row is
    // gone or a newer look-up was asked for by then (the QSO editor's save uses it).
    void lookUpRow(int row);

    void clearLabels();
    void resetLastRowInfo() { FLastRowInfo = -1; }
    zel::ContactPanelTexts texts() const;

    // Background look-ups started and not yet finished.
    int pendingLookups() const { return pending_; }

    int FLastRowInfo = -1;

    QLabel* Label1 = nullptr;  // prefix
    QLabel* Label2 = nullptr;  // entity name
    QLabel* Label3 = nullptr;  // ITU zone
    QLabel* Label4 = nullptr;  // CQ zone
    QLabel* Label5 = nullptr;  // continent
    QLabel* Label22 = nullptr; // DXCC
    QLabel* Label28 = nullptr; // local time
    QLabel* Label6 = nullptr;  // locator
    QLabel* Label7 = nullptr;  // distance
    QLabel* Label8 = nullptr;  // initial bearing
    QLabel* Label24 = nullptr; // final bearing
    QLabel* Label26 = nullptr; // mean bearing

  signals:
    // A background look-up has been shown.
    void rowLookupShown(int row);

  private:
    struct RowLookup {
        zel::TDameDatosLocal result;
        quint64 serial = 0;
        quint64 rowId = 0;
    };

    zel::TDameDatosLocal prepared(int row, const QString& band, const QString& call,
                                  const QString& rowLocator) const;
    void showTexts(const zel::ContactPanelTexts& t);
    void applyRowLookup(const RowLookup& lookup);

    zel::AppContext& ctx_;
    zel::EntityTables tables_;
    zel::LogGrid* grid_ = nullptr;
    // Every look-up takes a new number; a background result whose number is no longer
    // the newest is dropped, so an older look-up never overwrites a newer one.
    quint64 serial_ = 0;
    int pending_ = 0;
};
