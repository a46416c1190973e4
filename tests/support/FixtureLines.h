#pragma once
// History lines written as a test's fixture, outside any save: the change bracket they take is one of a database
// without a file, which keeps no journal, so each line goes to its log at once.
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

inline const TUpdateBracket& fixtureLines()
{
    // Made once and never ended: a line written with it is never refused.
    static TMiniDB* const db = new TMiniDB;
    static TUpdateBracket* const bracket = new TUpdateBracket(*db);
    return *bracket;
}
