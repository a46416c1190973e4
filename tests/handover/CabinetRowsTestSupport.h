#pragma once
// A private client database as MainDB with keys, cabinets and persons, for the stamped-copies and cabinet-row tests.
#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"

#include "store/ItemLockUnit.h"

#include <memory>
#include <optional>
#include <string>

class KeyPlaceDbTest : public CoreModelTest
{
protected:
    std::int32_t withFields(std::int32_t id, std::initializer_list<std::pair<const char*, std::string>> fields)
    {
        for (const auto& [name, value] : fields)
            db.setField(id, name, value);
        return id;
    }
    void linkCabinet(std::int32_t key, std::int32_t cabinet, const std::string& ct, const std::string& tl,
                     const std::string& po)
    {
        db.link(key, cabinet, kKindKey, kKindCabinet);
        (void)db.setLinkAttr(key, cabinet, "ct", ct);
        (void)db.setLinkAttr(key, cabinet, "tl", tl);
        (void)db.setLinkAttr(key, cabinet, "po", po);
    }

    // Another workstation, still running, that edits these records.
    void holdElsewhere(std::initializer_list<std::int32_t> ids)
    {
        db.flushCacheAndSaveDB();
        std::string entry = "bert@pc2=";
        bool first = true;
        for (std::int32_t id : ids) {
            entry += (first ? "" : ",") + std::to_string(id);
            first = false;
        }
        testsupport::writeFileBytes(db.fileName() + ".wpi", entry + "\r\n");
        bert.emplace(db.fileName() + ".wpi", "bert@pc2");
    }

    // The file as another workstation reads it.
    std::unique_ptr<TMiniDB> reopened()
    {
        auto other = std::make_unique<TMiniDB>();
        EXPECT_TRUE(other->openFile(db.fileName(), "Clavora"));
        return other;
    }

    std::optional<TPresenceMark> bert;
};
