#include "services/callbook/club_replies.h"

namespace zel {

ClubLoginOutcome evaluateClubLogin(const QString& memo) {
    ClubLoginOutcome o;
    o.memo = memo;
    if (memo.contains(QLatin1String("OK"))) {
        o.kind = ClubLoginOutcome::Member;
        o.flag = 1;
        o.memo = QStringLiteral("CONECTADO");
        o.panel0 = QStringLiteral("Conectado al ZEL");
        o.close = true;
    } else if (memo.contains(QLatin1String("Imposible"))) {
        o.kind = ClubLoginOutcome::Unreachable;
        o.panel0 = QStringLiteral("Desconectado de ZEL");
        o.message =
            QStringLiteral("No se puede conectar a ZEL, compruebe su conexión a Internet o asegúrese de que "
                           "las credenciales son correctas...");
        o.memo.clear();
        o.flag = 0;
    } else if (memo.contains(QLatin1String("ERROR"))) {
        o.kind = ClubLoginOutcome::BadCredentials;
        o.panel0 = QStringLiteral("Desconectado de ZEL");
        o.message =
            QStringLiteral("No se puede conectar a ZEL, segúrese de que las credenciales son correctas...");
        o.memo.clear();
    } else if (memo.contains(QLatin1Char('0'))) {
        o.kind = ClubLoginOutcome::NoRights;
        o.message = QStringLiteral("Su cuenta de socio no tiene acceso a los servicios del ZEL...");
        o.memo.clear();
        o.flag = 0;
        o.close = true;
    }
    return o;
}

ServicesLoginOutcome evaluateServicesLogin(const QString& memo) {
    ServicesLoginOutcome o;
    o.memo = memo;
    if (memo == QLatin1String("Imposible")) {
        o.kind = ServicesLoginOutcome::Unreachable;
        o.memo.clear();
        o.panel1 = QStringLiteral("Desconectado de BD");
        return o;
    }
    if (memo.isEmpty() || memo == QLatin1String("CONECTADO")) return o;
    if (memo.toUpper().contains(QLatin1String("<ERROR>"))) {
        o.kind = ServicesLoginOutcome::ServiceError;
        o.panel1 = QStringLiteral("Error en DB");
        return o;
    }
    o.kind = ServicesLoginOutcome::Connected;
    o.panel1 = QStringLiteral("Conectado a DB");
    o.memo = QStringLiteral("CONECTADO");
    return o;
}

} // namespace zel
