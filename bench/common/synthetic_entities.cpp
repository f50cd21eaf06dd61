/*
 * Supplies a fixed, weighted table of entities and a prefix index over it for benchmark call
 * generation and look-ups. syntheticEntities() builds the table once and hands out the same list
 * on every call. SyntheticEntityTable maps each listed prefix to the row index of its entity.
 * entityOf() then tries ever shorter leading slices of an upper-cased call against that map. Its
 * pointers point into the shared static list, so they stay valid for the whole run.
 */
#include "common/synthetic_entities.h"

namespace zel::bench {

// Built on first call as a function-local static, so every caller shares one list. Fields follow
// the struct order: key, continent, CQ zone, ITU zone, prefixes, weight, spanish. Rows that stop
// after the weight keep spanish false.
const QList<SyntheticEntity>& syntheticEntities() {
    static const QList<SyntheticEntity> entities = {
        {"EA",
         "EU",
         "14",
         "37",
         {"EA", "EB", "EC", "ED", "EE", "EF", "EG", "EH", "AM", "AN", "AO"},
         30,
         true},
        {"EA6", "EU", "14", "37", {"EA6", "EB6", "EC6", "ED6", "EF6", "EH6", "AM6", "AO6"}, 3, true},
        {"EA8", "AF", "33", "36", {"EA8", "EB8", "EC8", "ED8", "EF8", "EH8", "AM8", "AO8"}, 4, true},
        {"EA9", "AF", "33", "37", {"EA9", "EB9", "EC9", "ED9", "EH9"}, 1, true},
        {"CT", "EU", "14", "37", {"CT", "CQ", "CR", "CS"}, 6},
        {"F", "EU", "14", "27", {"F", "TM", "TK"}, 10},
        {"DL",
         "EU",
         "14",
         "28",
         {"DA", "DB", "DC", "DD", "DF", "DG", "DH", "DJ", "DK", "DL", "DM", "DO", "DP", "DQ", "DR"},
         14},
        {"G", "EU", "14", "27", {"G", "M", "2E"}, 8},
        {"I", "EU", "15", "28", {"I", "IK", "IZ", "IW"}, 9},
        {"ON", "EU", "14", "27", {"ON", "OO", "OR", "OT"}, 4},
        {"PA", "EU", "14", "27", {"PA", "PB", "PD", "PE", "PH"}, 4},
        {"HB", "EU", "14", "28", {"HB", "HE"}, 3},
        {"OE", "EU", "15", "28", {"OE"}, 3},
        {"OK", "EU", "15", "28", {"OK", "OL"}, 4},
        {"SP", "EU", "15", "28", {"SP", "SQ", "SO", "SN", "3Z"}, 6},
        {"HA", "EU", "15", "28", {"HA", "HG"}, 3},
        {"YU", "EU", "15", "28", {"YU", "YT"}, 2},
        {"UA", "EU", "16", "29", {"UA", "RA", "RK", "RN", "RU", "RV", "RW", "RX", "RZ", "R"}, 12},
        {"UR", "EU", "16", "29", {"UR", "UT", "US", "UX", "UY"}, 5},
        {"SM", "EU", "14", "18", {"SM", "SA", "SE", "SJ", "7S", "8S"}, 4},
        {"OH", "EU", "15", "18", {"OH", "OG", "OF"}, 3},
        {"LA", "EU", "14", "18", {"LA", "LB", "LN"}, 2},
        {"OZ", "EU", "14", "18", {"OZ", "OU", "5P", "5Q"}, 2},
        {"YO", "EU", "20", "28", {"YO", "YP", "YR"}, 3},
        {"LZ", "EU", "20", "28", {"LZ"}, 2},
        {"SV", "EU", "20", "28", {"SV", "SW", "SZ"}, 2},
        {"K",
         "NA",
         "5",
         "8",
         {"K", "W", "N", "AA", "AB", "AC", "AD", "AE", "AF", "AG", "AI", "AJ", "AK"},
         16},
        {"VE", "NA", "5", "9", {"VE", "VA", "VO", "VY", "CY"}, 4},
        {"XE", "NA", "6", "10", {"XE", "XF", "4A"}, 2},
        {"PY", "SA", "11", "15", {"PY", "PP", "PQ", "PR", "PS", "PT", "PU", "ZV", "ZW"}, 5},
        {"LU", "SA", "13", "14", {"LU", "LW", "AY", "AZ", "L2"}, 3},
        {"CE", "SA", "12", "14", {"CE", "CA", "XQ", "3G"}, 2},
        {"JA",
         "AS",
         "25",
         "45",
         {"JA", "JE", "JF", "JG", "JH", "JI", "JJ", "JK", "JL", "JM", "JN", "JO", "JP", "JQ", "JR", "JS",
          "7J", "7K", "8J"},
         8},
        {"BY", "AS", "24", "44", {"BY", "BA", "BD", "BG", "BH", "BI"}, 3},
        {"HL", "AS", "25", "44", {"HL", "DS", "6K", "6L"}, 2},
        {"VK", "OC", "30", "59", {"VK", "AX"}, 3},
        {"ZL", "OC", "32", "60", {"ZL", "ZM"}, 2},
        {"ZS", "AF", "38", "57", {"ZS", "ZR", "ZT", "ZU"}, 2},
        {"CN", "AF", "33", "37", {"CN", "5C"}, 2},
        {"4X", "AS", "20", "39", {"4X", "4Z"}, 1},
        {"9A", "EU", "15", "28", {"9A"}, 3},
        {"S5", "EU", "15", "28", {"S5"}, 2},
    };
    return entities;
}

SyntheticEntityTable::SyntheticEntityTable() {
    const auto& entities = syntheticEntities();
    // Rows are walked in list order and a prefix is only inserted when absent, so a prefix listed
    // by two entities stays with the earlier one.
    for (int i = 0; i < entities.size(); ++i) {
        for (const QString& p : entities[i].prefixes) {
            if (!byPrefix_.contains(p)) byPrefix_.insert(p, i);
        }
    }
}

// Tries the first 5, 4, 3, 2 and then 1 characters; the first hit is the longest matching prefix.
// For "EA8ABC", "EA8AB" and "EA8A" miss and "EA8" hits, giving the EA8 row rather than EA. For
// "EA4ZZ", "EA4" misses and "EA" hits.
const SyntheticEntity* SyntheticEntityTable::entityOf(const QString& call) const {
    // Upper-casing lets lower-case input match the upper-case prefixes stored in the index.
    const QString upper = call.toUpper();
    for (int n = 5; n >= 1; --n) {
        // left(n) returns the whole string when it is shorter than n, so a two-character call
        // repeats the same lookup until n reaches 2. An empty call never matches and yields
        // nullptr.
        const auto it = byPrefix_.constFind(upper.left(n));
        if (it != byPrefix_.constEnd()) return &syntheticEntities()[*it];
    }
    return nullptr;
}

QString SyntheticEntityTable::entityKey(const QString& call) const {
    const SyntheticEntity* e = entityOf(call);
    // Calls matching no prefix give a null QString, not a key.
    return e ? e->key : QString();
}

} // namespace zel::bench
