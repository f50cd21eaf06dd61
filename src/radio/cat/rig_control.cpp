/*
 * Derives the transmit value from the rig's last reported state, not from setTx requests.
 */
#include "radio/cat/rig_control.h"

#include "radio/cat/rig_modes.h"

namespace zel::cat {

quint32 RigControl::Tx() const {
    return state().transmitting ? kTxTransmit : kTxReceive;
}

} // namespace zel::cat
