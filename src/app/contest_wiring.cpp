#include "app/contest_wiring.h"

#include "contest/contest_parameters.h"
#include "contest/scoreboard_header.h"
#include "contest/scorer.h"
#include "logbook/main_window.h"

#include <memory>

namespace zel {

namespace {
struct ContestState {
    ContestParameters params;
    Scoreboard board = Scoreboard::initial();
    EntityKeyCache entityKeys;
};
} // namespace

void installContestScoring(TForm1* main, EntityKeyFn entityKey) {
    auto state = std::make_shared<ContestState>();
    state->entityKeys = EntityKeyCache(std::move(entityKey));
    main->setScoreboard(state->board);

    const auto rescore = [main, state](bool storeInHeader) {
        Logbook& lb = main->logbook();
        state->board = rescoreLog(lb.grid(), state->params, state->board, state->entityKeys);
        main->setScoreboard(state->board);
        if (!storeInHeader) return;
        storeScoreboardInHeader(lb.session().header, state->board);
        main->saveLogHeader();
    };
    QObject::connect(main, &TForm1::scoreRecalculationRequested, main, rescore);

    QObject::connect(main, &TForm1::logOpened, main, [main, state, rescore] {
        Logbook& lb = main->logbook();
        state->entityKeys.clear();
        const ContestParametersRead read = readContestParameters(lb.session().header, state->params);
        state->params = read.params;
        lb.intercambio = read.params.intercambio;
        main->fc = read.params.fc;
        if (!read.warning.isEmpty()) main->context().prompter->message(read.warning, Prompter::Kind::Warning);
        if (!lb.session().isContest()) {
            state->board = Scoreboard::initial();
            main->setScoreboard(state->board);
            return;
        }
        const ScoreboardRead stored = readScoreboardFromHeader(lb.session().header);
        state->board = stored.board;
        main->setScoreboard(state->board);
        // A log without QSOs has nothing to score and keeps "PUNTOS: 000"; rescoring it
        // would show "PUNTOS: 0".
        if (lb.grid().hasQsos()) rescore(false);
    });
    QObject::connect(&main->logbook(), &Logbook::qsoReplaced, main,
                     [main] { main->RecalcularPuntos1Click(false); });
    QObject::connect(main->RecalcularPuntos1, &QAction::triggered, main,
                     [main] { main->RecalcularPuntos1Click(false); });
}

} // namespace zel
