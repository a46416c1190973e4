#pragma once
// The client data file "Kunde" as a fresh reader on workstation "leser@pc9" sees it, for the tests that check what
// a write left in the file; the tests' own workstation "anna@pc1" is named again afterwards.
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace testsupport
{

template <typename Read> void readClientFile(const std::string& folder, Read read)
{
    setWorkstationNames("leser", "pc9");
    {
        TMiniDB other;
        EXPECT_TRUE(other.openDB(folder, "Kunde", "Clavora"));
        read(other);
        other.closeDB();
    }
    setWorkstationNames("anna", "pc1");
}

inline std::string fieldInClientFile(const std::string& folder, std::int32_t id, const std::string& field)
{
    std::string value;
    readClientFile(folder, [&](TMiniDB& other) { value = other.getField(id, field); });
    return value;
}

inline bool linkedInClientFile(const std::string& folder, std::int32_t id, std::uint8_t kind, std::int32_t partner)
{
    bool linked = false;
    readClientFile(folder, [&](TMiniDB& other) { linked = other.isLinked(id, kind, partner); });
    return linked;
}

} // namespace testsupport
