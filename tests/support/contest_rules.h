#pragma once
// Contest parameters with every scoring rule on: the heaviest scoring there is.
#include "contest/contest_parameters.h"

namespace zel::test {

inline ContestParameters everyContestRule() {
    ContestParameters p;
    p.contest = true;
    p.puntosea = "3";
    p.puntosdx = "1";
    p.multidx = "1";
    p.multimatricula = "1";
    p.distritos = 1;
    p.distritosea = 1;
    p.multiea = "1";
    return p;
}

} // namespace zel::test
