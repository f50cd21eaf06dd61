#include "platform/net/failure_reason.h"

#include "platform/net/net_types.h"

namespace zel::net {

QString failureReason(const QString& service, int code, const QString& error) {
    switch (Failure(code)) {
    case Failure::Certificate:
    case Failure::NoSecureChannel:
        return QStringLiteral("No se ha podido establecer una conexión segura con %1: %2")
            .arg(service, error);
    default:
        break;
    }
    return {};
}

} // namespace zel::net
