#pragma once
// The rejoin of a killed slave, run by the three-station benchmark: each station a
// process of this same program, started with "--station HOME".
#include <QtGlobal>

namespace zel::bench {

struct RejoinJourneyOptions {
    quint32 seed = 1;
    int baseQsos = 400;   // in the master's log before anyone joins
    int sharedQsos = 100; // logged by each station while all three are connected
    int awaySeconds = 40; // of changes on the master and the other slave
    int awayQsos = 20;    // logged by the killed slave after its restart, before it joins
    int stepMs = 30;      // between two changes while it is away
};

// A station process: reads commands on stdin until "quit".
int runStationProcess(int argc, char** argv);
// Prints the figures; true when all of them meet their targets.
bool runRejoinJourney(const RejoinJourneyOptions& options);

} // namespace zel::bench
