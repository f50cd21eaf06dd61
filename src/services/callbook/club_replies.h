#pragma once
// How the club login dialog and the external-services dialog read the text their hidden
// memo received (a server reply in upper case, or "Imposible" when no reply came).
#include <QString>

namespace zel {

struct ClubLoginOutcome {
    enum Kind { Nothing, Member, Unreachable, BadCredentials, NoRights } kind = Nothing;
    QString memo;    // the memo's text afterwards
    QString panel0;  // empty: leave the panel
    QString message; // empty: no message
    int flag = -1;   // new `conexion_zel`, -1 to keep it
    bool close = false;
};
// `TForm21.entrada`: "OK" wins, then "Imposible", then "ERROR", then "0".
ClubLoginOutcome evaluateClubLogin(const QString& memo);

struct ServicesLoginOutcome {
    enum Kind { Nothing, Unreachable, ServiceError, Connected } kind = Nothing;
    QString memo;
    QString panel1; // empty: leave the panel
};
// `TForm42.decodifica`.
ServicesLoginOutcome evaluateServicesLogin(const QString& memo);

} // namespace zel
