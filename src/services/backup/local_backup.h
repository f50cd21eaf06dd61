#pragma once
// The main menu's backup on disk: "Crear Copia de Seguridad" packs every log book into
// one archive, "Recuperar Copia de Seguridad" (and the log window's "Importa PC") puts
// them back.
#include "platform/app_context.h"

#include <QObject>

class TForm1;

namespace zel {

class LocalBackup : public QObject {
    Q_OBJECT
  public:
    LocalBackup(AppContext& ctx, TForm1* main);

    // True when an archive was written.
    bool CrearCopiadeSeguridaddetodo1Click();
    // True when the log books were restored. The open log, when the archive holds it, is
    // read again from the restored files, so its next save cannot write the old rows back.
    bool RecuperarCopiadeSeguridad1Click();

  private:
    AppContext& ctx_;
    TForm1* main_;
};

// Binds the two menu entries and the log window's "Importa PC".
LocalBackup* installLocalBackup(AppContext& ctx, TForm1* main);

} // namespace zel
