#pragma once
// The reason a transfer to a service failed, told to the user where it is one they can act
// on: a connection that could not be made secure (a certificate the program does not trust,
// an authority file it cannot read) is never "try again later". Every service's message
// for a failed request asks here first and keeps its own text for the other failures.
#include <QString>

namespace zel::net {

// "No se ha podido establecer una conexión segura con SERVICE: ERROR" for a failure of the
// secure channel (`code` a `net::Failure`); empty for any other failure.
QString failureReason(const QString& service, int code, const QString& error);

} // namespace zel::net
