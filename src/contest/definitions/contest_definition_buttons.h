#pragma once
// "Importar Concurso" and "Exportar Concurso" of the log creation dialog.
#include "contest/definitions/contest_definition.h"
#include "platform/app_context.h"

#include <QObject>

class TForm1;
class TForm4;
class TForm48;

namespace zel {

// Puts a definition into the log dialog's contest controls and the main window's band
// and mode lists. The name is taken only when `takeName` (a file just written).
void applyContestDefinition(TForm4& dialog, TForm1& main, Prompter& prompter, const ContestDefinition& def,
                            bool takeName);

// Reads a definition file and applies it; a damaged file changes nothing and says so.
bool applyContestDefinitionFile(TForm4& dialog, TForm1& main, Prompter& prompter, const QString& path,
                                bool takeName);

// The text shown for a file that cannot be used.
QString incompatibleDefinitionText();

// Adds the ".cso" extension to a chosen name that has none.
QString withDefinitionExtension(const QString& path);

class ContestDefinitionButtons : public QObject {
    Q_OBJECT
  public:
    ContestDefinitionButtons(AppContext& ctx, TForm1* main, TForm4* dialog, TForm48* bandChooser);

    void SpeedButton4Click(); // "Importar Concurso"
    void SpeedButton5Click(); // "Exportar Concurso"

  private:
    AppContext& ctx_;
    TForm1* main_;
    TForm4* dialog_;
    TForm48* bandChooser_;
};

// Registers the band and mode choosers with the start-up block.
void registerContestDefinitionWindows();
// Joins the log dialog's contest buttons to the definition files.
void installContestDefinitions(AppContext& ctx, TForm1* main);

} // namespace zel
