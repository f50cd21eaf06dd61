#pragma once
#include "contest/scorer.h"

class TForm1;
namespace zel {
// Scores the open contest log after every change and keeps the scoreboard in its header.
void installContestScoring(TForm1* main, EntityKeyFn entityKey = {});
} // namespace zel
