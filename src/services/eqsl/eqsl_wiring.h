#pragma once
// eQSL and MyeQSL joined to the main window: the upload after an add and from the grid,
// the send switch, the hand-set eQSL marks, status panel 3 and its double click, the
// account dialog, the mailbox panel and the two MyeQSL items of the grid.
#include <QObject>

class TForm1;

namespace zel {
struct AppContext;
class EqslService;

class EqslWiring : public QObject {
    Q_OBJECT
  public:
    EqslWiring(AppContext& ctx, TForm1* main);

    // One upload of a QSO row (`EnviarleeQSLHilo`); the grid's item passes no message.
    void EnviarleeQSLHilo(int row, const QString& message, bool fromMenu);
    void EnviarleeQSL1Click();
    void eQSLEnviada1Click();
    void eQSLRecibida1Click();
    void EnviareQSL1Click(bool ticked);
    void StatusBar1DblClick();
    void SpeedButton2Click(); // toolbar "Gestión de eQSL"
    void VerenMyeQSL1Click();
    void EnviarleMyeQSL1Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int selectedRow() const;
    bool slave() const;
    void markByHand(int column);

    AppContext& ctx_;
    TForm1* main_;
    EqslService* service_;
    // The row id of the latest add's QSO: the banner speaks of that QSO only.
    quint64 lastAddedRowId_ = 0;
    QObject* statusBar_ = nullptr;
};

void registerEqslWindows();
void installEqsl(AppContext& ctx, TForm1* main);
EqslService* eqslServiceOf(TForm1* main);
} // namespace zel
