#pragma once
// The scoring rules written out the plain way, row by row, each row looking at every
// later row, on a board of text cells, to check the fast scorer against.
#include "contest/contest_parameters.h"
#include "contest/scoreboard.h"
#include "contest/scorer.h"

namespace zel::test {

Scoreboard scoreByRules(const QList<LogRow>& rows, const ContestParameters& params, const Scoreboard& current,
                        const EntityKeyFn& entityKeyOfCall);

} // namespace zel::test
