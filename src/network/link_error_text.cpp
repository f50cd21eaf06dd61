#include "network/link_error_text.h"

namespace zel {

LinkFailure linkFailureOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return LinkFailure::Refused;
    case QAbstractSocket::RemoteHostClosedError:
        return LinkFailure::Closed;
    case QAbstractSocket::HostNotFoundError:
        return LinkFailure::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return LinkFailure::Timeout;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return LinkFailure::Network;
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::OperationError:
        return LinkFailure::NotAllowed;
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::DatagramTooLargeError:
        return LinkFailure::NoResources;
    case QAbstractSocket::AddressInUseError:
        return LinkFailure::PortInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return LinkFailure::AddressNotHere;
    default:
        return LinkFailure::Unknown;
    }
}

QString linkFailureText(LinkFailure failure, const QString& detail) {
    switch (failure) {
    case LinkFailure::Refused:
        return QStringLiteral("nadie escucha en ese puerto");
    case LinkFailure::Closed:
        return QStringLiteral("el otro equipo cerró la conexión");
    case LinkFailure::HostNotFound:
        return QStringLiteral("no se encuentra esa dirección");
    case LinkFailure::Timeout:
        return QStringLiteral("el otro equipo no responde");
    case LinkFailure::Network:
        return QStringLiteral("la red no está disponible o se ha cortado");
    case LinkFailure::NotAllowed:
        return QStringLiteral("el sistema no permite la conexión");
    case LinkFailure::NoResources:
        return QStringLiteral("el sistema no tiene recursos para otra conexión");
    case LinkFailure::PortInUse:
        return QStringLiteral("otro programa ya usa ese puerto");
    case LinkFailure::AddressNotHere:
        return QStringLiteral("esa dirección no es de este equipo");
    case LinkFailure::Busy:
        return QStringLiteral("el otro equipo atiende demasiadas conexiones, inténtalo de nuevo");
    case LinkFailure::LoginRefused:
        return QStringLiteral("el otro equipo no aceptó el usuario");
    case LinkFailure::FileMissing:
        return detail.isEmpty() ? QStringLiteral("el otro equipo no tiene ese archivo")
                                : QStringLiteral("el otro equipo no tiene ") + detail;
    case LinkFailure::Cut:
        return QStringLiteral("la transferencia se cortó");
    case LinkFailure::Unknown:
        break;
    }
    return QStringLiteral("error de red desconocido");
}

QString socketErrorText(QAbstractSocket::SocketError error) {
    return linkFailureText(linkFailureOf(error));
}

QString countedText(qsizetype n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

} // namespace zel
