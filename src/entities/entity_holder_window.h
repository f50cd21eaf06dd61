#pragma once
#include "entities/entity_tables.h"
#include "platform/gui/window_showing.h"

class QTableView;

namespace zel {
struct AppContext;
class TextTableModel;
} // namespace zel

// Entity tables holder (Form2): the window that loads and keeps the entity, division and
// cluster tables for the rest of the program, and is never shown.
class TForm2 : public zel::HolderForm {
    Q_OBJECT
  public:
    explicit TForm2(zel::AppContext& ctx, QWidget* parent = nullptr);
    ~TForm2() override;

    // Loads the three files; a file that cannot be loaded is told to the user once, in
    // one message, and the other tables still load.
    void FormCreate();
    // Loads the cluster list alone.
    bool cargadxcluster();

    const zel::EntityTables& tables() const { return tables_; }
    // The texts of the last load's failures (empty when all loaded).
    QStringList loadFailures() const { return failures_; }

    QTableView* StringGrid1 = nullptr; // entities: 9 columns, one row per file line
    QTableView* StringGrid2 = nullptr; // cluster list: 3 columns, plus one empty row
    QTableView* StringGrid3 = nullptr; // 11-metre divisions: 4 columns

  private:
    void showTables();

    zel::AppContext& ctx_;
    zel::EntityTables tables_;
    zel::TextTableModel* entitiesModel_ = nullptr;
    zel::TextTableModel* clustersModel_ = nullptr;
    zel::TextTableModel* divisionsModel_ = nullptr;
    QStringList failures_;
};

extern TForm2* Form2;
