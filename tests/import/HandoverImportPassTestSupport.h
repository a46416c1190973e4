#pragma once
// Fixture F1, step 3: the table-import fixture's catalogue with the handover fields of kind 15, key K1 in locking
// system 1 with "total" 3 and "cnt" 3, the persons "Hans Meier" and "Schulz, Eva", and the handover rows plugged
// into the passes. "handovers.csv" and its profile "handovers.ipo" as the fixture gives them.
#include "import/ImportHandoverRows.h"
#include "shell/Services.h"

#include "ImportPassTestSupport.h"

#include <string>

inline constexpr const char* kHandoversCsv = "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                                             "K1;Meier, Hans;03.05.2021;;Ausgabe;1\r\n"
                                             "K1;Schulz, Eva;10.05.2021;01.05.2021;;2\r\n"
                                             "K1;Meier, Hans;;am 3.5.2022 zurück;Rückgabe;1\r\n";

// The profile of a handover table; fields as the fixture maps them unless given.
inline std::string handoversIpo(const std::string& dataFile = "handovers.csv",
                                const std::string& fields = "191;195;181;182;184;188;")
{
    return "DataFileName=" + dataFile + "\r\nContainsColumnHeader=1\r\nDateFormat=DD.MM.YYYY\r\n" +
           "PrimaryContentClass=15\r\nKeySystemID=1\r\nBuildingID=0\r\nFields=" + fields + "\r\n";
}

class HandoverPassTest : public ImportPassTest
{
protected:
    std::string extraFields() const override
    {
        return "15\tHandover\t4\tSchlüssel\t(LonelyRef)\tname:n\t\t\t191\r\n"
               "15\tHandover\t5\tPerson\t(LonelyRef)\tname:n\t\t\t195\r\n"
               "15\tHandover\t14\tSchlüsselbund\t(LonelyRef)\tname:n\t\t\t186\r\n"
               "15\tHandover\t0\tAusgabe\ttransdate\t\t\tvirtual\t181\r\n"
               "15\tHandover\t0\tRückgabe\tbackdate\t\t\tvirtual\t182\r\n"
               "15\tHandover\t0\tArt\ttranstype\t\t\tvirtual\t184\r\n"
               "15\tHandover\t0\tAnzahl\ttranscnt\t\t\tvirtual\t188\r\n";
    }

    void SetUp() override
    {
        ImportPassTest::SetUp();
        K1 = db->newNamedRecord(4, "K1", "");
        db->setKeySystem(K1, 1);
        db->setField(K1, "total", "3");
        db->setField(K1, "cnt", "3");
        schulz = db->newNamedRecord(5, "Schulz, Eva", "");
        save();
        InstallHandoverRows();
    }
    void TearDown() override
    {
        setImportRowKindStep(15, {});
        ImportPassTest::TearDown();
    }

    // Writes the table and its profile and loads them as the window does.
    void loadHandovers(const std::string& csv, const std::string& fields = "191;195;181;182;184;188;")
    {
        write("handovers.csv", csv);
        ASSERT_TRUE(model->loadProfile(write("handovers.ipo", handoversIpo("handovers.csv", fields)), true, true));
        ASSERT_EQ(model->kind(), 15);
    }

    static constexpr std::int32_t meier = 50;
    std::int32_t K1 = 0, schulz = 0;
};
