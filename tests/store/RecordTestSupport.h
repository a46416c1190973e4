/*
 * Gives each test a fresh session, a fixed clock and a database object that is still closed after
 * SetUp. A test first calls openEmpty or openFixture, then writes through db and reads the stored
 * form back with lineOf. The static helpers fill item lists and turn them into vectors that can be
 * compared.
 */
#pragma once
// A database opened in a private folder for the record, link and name tests, with a fixed clock.
#include "MiniDBTestSupport.h"

#include "foundation/DateClock.h"
#include "foundation/ItemListUnit.h"
#include "store/StoreSession.h"

#include <chrono>
#include <string>
#include <vector>

class RecordTest : public MiniDBTestBase
{
protected:
    void SetUp() override
    {
        MiniDBTestBase::SetUp();
        setDateClock(&clock);
        resetStoreSession();
    }
    void TearDown() override
    {
        // The database is closed first, while session and clock are still in place.
        db.closeDB();
        resetStoreSession();
        // The clock is a member of this fixture, so the global pointer must be cleared before the
        // object goes.
        setDateClock(nullptr);
        MiniDBTestBase::TearDown();
    }

    // A failing ASSERT leaves only this helper; the calling test runs on.
    void openEmpty() { ASSERT_TRUE(db.openDB(dir.path().string(), "Daten", "Clavora")); }
    void openFixture(const std::string& name)
    {
        ASSERT_TRUE(db.openFile(testsupport::copyFixture("store/" + name, dir), "Clavora"));
    }
    // The record's line in the record list, as it stands after write-back.
    std::string lineOf(std::int32_t id)
    {
        db.flushCache();
        std::int32_t index = db.lineOfId(id);
        return index >= 0 ? (*db.recordList())[index] : std::string();
    }
    static std::vector<std::int32_t> ids(const TItemList& list)
    {
        std::vector<std::int32_t> out;
        for (TItemValue v : list)
            out.push_back(static_cast<std::int32_t>(v));
        return out;
    }
    static std::vector<std::int32_t> ids(const TItemList* list)
    {
        // A null list counts as empty.
        return list ? ids(*list) : std::vector<std::int32_t>{};
    }
    static void fill(TItemList& list, std::initializer_list<std::int32_t> values)
    {
        list.clear();
        for (std::int32_t v : values)
            (void)list.add(v);
    }

    // 2024-03-05 14:07:09 UTC
    TFixedDateClock clock{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14} +
                          std::chrono::minutes{7} + std::chrono::seconds{9}};
    TMiniDB db;
};
