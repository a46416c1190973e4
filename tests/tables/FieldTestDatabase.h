#pragma once
// A small client for field values: a building with a door, the door's cylinder of a named locking system, a key
// that opens it, a person holding the key, and a key cabinet with the key. The shipped field catalogue is the
// program's one catalogue, found where the program finds its system files. The catalogue the test found is put
// aside and back afterwards, its fields unchanged: caches of the run (the default column sets) point at them.
#include "foundation/PgmSet.h"
#include "support/TestPaths.h"
#include "tables/FieldCatalogue.h"
#include "store/CoreModelTestSupport.h"
#include "store/DsRepresentativesUnit.h"
#include "store/KeySystems.h"

#include <gtest/gtest.h>

#include <string>

// Moves every field of one catalogue to the end of another, freeing none.
inline void MoveCatalogueFields(TFields& from, TFields& to)
{
    for (TObject* field : from)
        to.add(field);
    from.setOwnsObjects(false);
    from.clear();
    from.setOwnsObjects(true);
}

class FieldTestDatabase : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // Representatives are cached per database object and record id; a fresh database must not meet old ones.
        gDsRepresentatives.clear();
        gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
        MoveCatalogueFields(FieldCatalogue, m_foundCatalogue);
        ASSERT_TRUE(LoadFieldCatalogue(FieldCatalogue, true));

        system = KeySystemNumberOfName("Hauptanlage");
        building = named(2, "Haus A");
        otherBuilding = named(2, "Haus B");

        cylinder = inSystem(6, "Z1", system);
        db.setField(cylinder, "k603", "K17");
        db.setField(cylinder, "pos", "P3");
        db.setField(cylinder, "len", "30/35");
        db.setField(cylinder, "ctyp", "Profil");
        db.setField(cylinder, "total", "2");
        db.setField(cylinder, "r", "\"Zylinder geölt\"");

        door = named(3, "Tür 1");
        db.link(door, building, 3, 2);
        db.link(door, cylinder, 3, 6);
        db.setField(door, "flr", "EG");
        db.setField(door, "romn", "101");
        db.setField(door, "rom", "Büro");
        db.setField(door, "pos", "T1");
        db.setField(door, "r", "\"Tür Nord\"");

        // A second door of the key in the other building, listed first: the person's building decides.
        otherCylinder = inSystem(6, "Z2", system);
        otherDoor = named(3, "Tor B");
        db.link(otherDoor, otherBuilding, 3, 2);
        db.link(otherDoor, otherCylinder, 3, 6);

        key = inSystem(4, "S1", system);
        db.setField(key, "n2", "blau");
        db.setField(key, "kt", "2");
        db.setField(key, "k603", "K17");
        db.setField(key, "area", "Nord");
        db.setField(key, "total", "3");
        db.setField(key, "cnt", "2");
        db.setField(key, "r", "\"Schlüssel Ersatz\"");
        db.link(key, otherCylinder, 4, 6);
        db.link(key, cylinder, 4, 6);

        person = named(5, "Müller, Anna");
        db.setField(person, "Abt", "IT");
        db.setField(person, "Nr", "4711");
        db.setField(person, "Adr", "Hauptstr. 1");
        db.setField(person, "Tel", "0711 123");
        db.setField(person, "eMail", "anna@example.org");
        db.setField(person, "Firm", "Olvar");
        db.setField(person, "extID", "E-1");
        db.setField(person, "r", "\"Person Gast\"");
        db.link(person, building, 5, 2);
        db.link(person, key, 5, 4);

        cabinet = named(8, "Schrank 1");
        db.link(key, cabinet, 4, 8);
    }
    void TearDown() override
    {
        FieldCatalogue.clear();
        MoveCatalogueFields(m_foundCatalogue, FieldCatalogue);
        gDsRepresentatives.clear();
        gPgmSet.programFolder = m_savedProgramFolder;
        CoreModelTest::TearDown();
    }

    std::int32_t system = 0, building = 0, otherBuilding = 0, cylinder = 0, door = 0, otherCylinder = 0, otherDoor = 0,
                 key = 0, person = 0, cabinet = 0;

private:
    TFields m_foundCatalogue;
    std::string m_savedProgramFolder = gPgmSet.programFolder;
};
