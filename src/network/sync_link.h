#pragma once
// Where a message came from, and the link to the stations a log is shared with. The
// message layer knows nothing of sockets: log sharing supplies the link.
#include "network/sync_message.h"

#include <QtGlobal>

namespace zel {

// Identifies one connection of log sharing; 0 is none.
using SyncPeerId = quintptr;

struct SyncOrigin {
    enum class Kind {
        ProgramInterface, // TCP from another program: applied like the operator's own action
        Master,           // this station is a slave and its master sent it
        Slave,            // this station is the master and `peer` sent it
    };
    Kind kind = Kind::ProgramInterface;
    SyncPeerId peer = 0;

    bool fromSharing() const { return kind != Kind::ProgramInterface; }
    static SyncOrigin programInterface() { return {}; }
    static SyncOrigin master() { return {Kind::Master, 0}; }
    static SyncOrigin slave(SyncPeerId id) { return {Kind::Slave, id}; }
};

class SyncLink {
  public:
    virtual ~SyncLink() = default;
    // "Sincronizar" ticked.
    virtual bool sharingOn() const = 0;
    // Master with its sharing server listening.
    virtual bool isMaster() const = 0;
    // To every slave except `except` (master), or to the master (slave); a failed send
    // to one station neither stops the others nor the caller. The link shows the status
    // texts of a slave's failed send, which depend on `command`.
    virtual void send(SyncCommand command, const QByteArray& wire, SyncPeerId except = 0) = 0;
    // DESCONECTAR from the master: close the slave connection and switch sharing off,
    // giving back what a slave may not use.
    virtual void leaveAfterMasterDisconnect() = 0;
};

} // namespace zel
