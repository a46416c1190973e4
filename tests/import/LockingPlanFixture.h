#pragma once
// Fixture F3, a small locking plan as lock makers deliver it (tests/data/import/lockingplan/):
//   plan.csv ("; ", UTF-8)      two group-key header rows (names GS1, GS2 and their quantities 2 and 1) above the
//                               title row "Pos;Tür;Schließung;Zyl.-Länge;ZYA", three doors Büro, Lager, Flur with
//                               the closings 101..103, and the matrix of crosses in columns F and G.
//   defs.pis                    area definitions naming the first data cells of Position, Tür, Schließung,
//                               Zylinder-Länge A, Zylinder-Anzahl (row 4) and of the group-key rows (column F).
//   keywords-none.lng           a keyword file whose words match none of the sheet's titles and that lacks text 4.
// The shipped "LockingPlan.lng" recognises plan.csv by its keywords alone.
#include "support/TestPaths.h"

#include <string>
#include <vector>

namespace lockingplanfixture
{

inline std::string dataFile(const std::string& name)
{
    return std::string(TEST_DATA_DIR) + "/import/lockingplan/" + name;
}
inline std::string planCsv()
{
    return dataFile("plan.csv");
}
inline std::string defsPis()
{
    return dataFile("defs.pis");
}
inline std::string keywordsMatchingNothing()
{
    return dataFile("keywords-none.lng");
}
inline std::string shippedKeywords()
{
    return std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/LockingPlan.lng";
}

// The sheet's cells as rows (what plan.csv holds).
inline std::vector<std::vector<std::string>> planRows()
{
    return {{"", "", "", "", "Gruppenschlüssel", "GS1", "GS2"},
            {"", "", "", "", "Anzahl Gruppenschlüssel", "2", "1"},
            {"Pos", "Tür", "Schließung", "Zyl.-Länge", "ZYA", "", ""},
            {"1", "Büro", "101", "30/30", "1", "X", "X"},
            {"2", "Lager", "102", "30/35", "2", "", "X"},
            {"3", "Flur", "103", "30/30", "1", "X", ""}};
}

} // namespace lockingplanfixture
