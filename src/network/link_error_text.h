#pragma once
// What went wrong with a connection or a transfer, in words an operator understands.
// Every status text, balloon and message that reports a link failure takes its reason
// from here, so the same failure reads the same wherever it shows.
#include <QAbstractSocket>
#include <QString>

namespace zel {

enum class LinkFailure {
    Refused,        // nobody listens there
    Closed,         // the other end closed the connection
    HostNotFound,   // the name or address leads nowhere
    Timeout,        // no answer in time
    Network,        // the network is down or the link was cut
    NotAllowed,     // the system refused the operation
    NoResources,    // the system has no room for another connection
    PortInUse,      // another program holds the port
    AddressNotHere, // the address is not one of this machine's
    Busy,           // the other end has too many connections
    LoginRefused,   // the transfer account was not accepted
    FileMissing,    // the file asked for is not served
    Cut,            // a transfer stopped half way
    Unknown,
};

LinkFailure linkFailureOf(QAbstractSocket::SocketError error);
// "1 " + `one`, or n + " " + `many`: counts in status texts and messages agree with their number.
QString countedText(qsizetype n, const QString& one, const QString& many);
// The reason, starting in lower case so it can follow "...: ". `detail` names what is
// concerned (a file for FileMissing); it may be empty.
QString linkFailureText(LinkFailure failure, const QString& detail = {});
QString socketErrorText(QAbstractSocket::SocketError error);

} // namespace zel
