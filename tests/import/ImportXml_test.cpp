// The XML locking-plan import on a private client: fixture F4, the two Portier spellings, lengths, counts, the
// declaration window, the building question, and files that must not be imported (malformed, truncated, too deep,
// not XML, with a document type or a foreign entity); an empty root is a plan.
#include "PlanImportFixture.h"

#include "foundation/StatusMsgList.h"
#include "import/ImportXmlUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/XmlUnit.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace plantest;

// Messages use a bare carriage return as their line break. The tests append one and the reason to
// this text, and the refusal test cuts the reason out again by this text's length plus one.
const std::string kLoadError = "Ladefehler!\rDer Importvorgang konnte nicht gestartet werden.";
// This serves as the head of the plans and also as search text: tests replace it to drop the
// declaration or to put a document type right behind it, so it has to stay exactly as it stands in
// the plans.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Replaces each occurrence of a text. The text is taken by value, so the caller's plan stays as it
// was and can be varied again for the next case.
std::string portierReplaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text. Otherwise a replacement that contains the
    // searched text, such as the declaration replaced by itself plus a document type, would be
    // found again without end. The searched text must not be empty, since it would then be found
    // at each position and the loop would not stop.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// A "Portier" plan; "@OTHER@" stands for the name spelling of the other dialect.
const std::string kPortier =
    kDeclaration +
    "<Portier><Gebaeude><Bezeichnung>Haus A</Bezeichnung></Gebaeude><Anlage><Schliessanlage>Anlage P"
    "</Schliessanlage></Anlage><Zylinder>"
    "<Schliessung><Sortierung>3</Sortierung><Schluesselnummer>P1</Schluesselnummer><Zylinderanzahl>2"
    "</Zylinderanzahl><Artikelnummer>DZ</Artikelnummer><aAussen>30</aAussen><bInnen>35</bInnen><Tuernr>T1</Tuernr>"
    "<Raumbezeichnung>Raum 1</Raumbezeichnung></Schliessung>"
    "<Schliessung><Sortierung>4</Sortierung><Schluesselnummer>P2</Schluesselnummer><Zylinderanzahl>1"
    "</Zylinderanzahl><aAussen>40</aAussen><Tuernr>T2</Tuernr></Schliessung>"
    "<Schliessung><@OTHER@>Wrong</@OTHER@><Zylinderanzahl>1</Zylinderanzahl></Schliessung>"
    "</Zylinder><Schluessel>"
    "<Gruppenschluessel><Schluesselnummer>G1</Schluesselnummer><Anzahl>2</Anzahl></Gruppenschluessel>"
    "<Einzelschluessel><Schluesselnummer>P1</Schluesselnummer><Anzahl>3</Anzahl></Einzelschluessel>"
    "</Schluessel><Funktion>"
    "<Funktion><Schluesselnummer_Aus>G1</Schluesselnummer_Aus><Schluesselnummer_In>P1</Schluesselnummer_In>"
    "</Funktion>"
    "<Funktion><Schluesselnummer_Aus>G1</Schluesselnummer_Aus><Schluesselnummer_In>P2</Schluesselnummer_In>"
    "</Funktion></Funktion></Portier>";

// The template already has this dialect's spelling, so filling the placeholder is enough. The
// third Schliessung then carries its name in an element that belongs to the other dialect.
std::string portierUpper()
{
    return portierReplaced(kPortier, "@OTHER@", "SchluesselNummer");
}

// Turns the template into the other dialect by changing the element names and the case of the
// root. Plain text replacement also reaches the longer names: Schluesselnummer_Aus becomes
// SchluesselNummer_Aus.
std::string portierLower()
{
    std::string text = portierReplaced(kPortier, "Schluesselnummer", "SchluesselNummer");
    text = portierReplaced(text, "Artikelnummer", "ArtikelNummer");
    text = portierReplaced(text, "Tuernr", "TuerNr");
    text = portierReplaced(text, "<Portier>", "<portier>");
    text = portierReplaced(text, "</Portier>", "</portier>");
    // The placeholder has to be filled last. Filled earlier with "Schluesselnummer", it would be
    // respelled by the first replacement above, and the third Schliessung would get a name this
    // dialect reads.
    return portierReplaced(text, "@OTHER@", "Schluesselnummer");
}

// An ExportByKeyPlanner plan of the building with these cylinder and key elements.
std::string keyPlanner(const std::string& building, const std::string& cylinders, const std::string& keys,
                       const std::string& locks = {})
{
    // The parts are put in as they are, without escaping. Callers must pass well-formed elements,
    // and may in turn place entity references or broken text on purpose. Empty parts give empty
    // containers, which make a plan without sets.
    return kDeclaration + "<ExportByKeyPlanner><Gebaeude><Bezeichnung>" + building +
           "</Bezeichnung></Gebaeude><Anlage><Schliessanlage>Anlage T</Schliessanlage></Anlage><Cylinders>" +
           cylinders + "</Cylinders><Keys>" + keys + "</Keys><Locks>" + locks + "</Locks></ExportByKeyPlanner>";
}

// Every cylinder made here has position 1, and its name and door go in unescaped. Two elements
// with the same name and door therefore differ in their pieces alone.
std::string cylinderElement(const std::string& name, int pieces, const std::string& door)
{
    return "<Cylinder><PositionNumber>1</PositionNumber><ShortDescription>" + name + "</ShortDescription><Pieces>" +
           std::to_string(pieces) + "</Pieces><DoorDescription>" + door + "</DoorDescription></Cylinder>";
}

// Zero pieces and an empty name are allowed here, as the count test uses both for keys that must
// be skipped.
std::string keyElement(const std::string& name, int pieces)
{
    return "<Key><ShortDescription>" + name + "</ShortDescription><Pieces>" + std::to_string(pieces) +
           "</Pieces></Key>";
}

// Starts each test with the building "Haus A" in the database, so that a plan naming it is
// imported without the building question.
class XmlImportTest : public plantest::PlanImportTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the steps below work on its database.
        plantest::PlanImportTest::SetUp();
        houseA = named(kKindBuilding, "Haus A");
        // The building is saved before the test begins, so that comparing dataBytes() before and
        // after an import does not pick up this change.
        db.flushCacheAndSaveDB();
    }
    // Writes the bytes to a file and imports it, handing back the import's own result. Tests pass
    // a name of their own where the message under test quotes the path.
    bool importText(const std::string& bytes, const std::string& name = "plan.xml")
    {
        return ImportXmlPlanFile(file(name, bytes));
    }
    // Searches the key system records by their name field and gives the id of the first match, or
    // 0 if there is none. The id is not yet the system's number: that is what getKeySystem()
    // returns for this record.
    std::int32_t keySystemRecord(const std::string& name)
    {
        for (std::int32_t id : all(kKindKeySystem))
            if (db.getField(id, "k103") == name)
                return id;
        return 0;
    }

    // The record id of "Haus A", set anew for each test and compared with the links of the doors.
    std::int32_t houseA = 0;
};

TEST_F(XmlImportTest, FixtureF4WritesItsRecordsAndLinks)
{
    ASSERT_TRUE(ImportXmlPlanFile(testsupport::copyFixture("import/plan.xml", dir)));
    // The message behind the macro is evaluated only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors().empty()) << errors().front();
    // The plan's building is already known, so no question may come up.
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty());

    const std::int32_t systemRecord = keySystemRecord("Anlage Süd");
    ASSERT_NE(systemRecord, 0);
    // Cylinders are compared by this number further down, not by the record's id.
    const std::int32_t system = db.getKeySystem(systemRecord);
    ASSERT_GT(system, 0);

    const std::int32_t z10 = named_(kKindCylinder, "Z10");
    const std::int32_t z11 = named_(kKindCylinder, "Z11");
    // An id of 0 means that no record has the name. The asserts stop here, so that the checks
    // below do not read fields and links of a record that does not exist.
    ASSERT_NE(z10, 0);
    ASSERT_NE(z11, 0);
    EXPECT_EQ(db.getField(z10, "k603"), "Z10");
    EXPECT_EQ(db.getField(z10, "ccnt"), "2");
    EXPECT_EQ(db.getField(z11, "ccnt"), "1");
    // The count belongs in "ccnt"; nothing may be left in this field once the import is done.
    EXPECT_EQ(db.getField(z10, "imptotal"), "");
    EXPECT_EQ(db.getKeySystem(z10), system);

    const std::int32_t office = named_(kKindDoor, "Büro 1");
    const std::int32_t store = named_(kKindDoor, "Lager");
    ASSERT_NE(office, 0);
    ASSERT_NE(store, 0);
    EXPECT_EQ(db.getField(office, "rom"), "R101");
    EXPECT_EQ(db.getField(office, "pos"), "1");
    EXPECT_EQ(db.getField(store, "rom"), "Lager");
    EXPECT_EQ(db.getField(store, "pos"), "2");
    EXPECT_EQ(links(office, kKindBuilding), std::vector<std::int32_t>{houseA});
    EXPECT_EQ(links(store, kKindBuilding), std::vector<std::int32_t>{houseA});
    EXPECT_EQ(links(office, kKindCylinder), std::vector<std::int32_t>{z10});
    EXPECT_EQ(links(store, kKindCylinder), std::vector<std::int32_t>{z11});

    const std::int32_t s1 = named_(kKindKey, "S1");
    const std::int32_t gs = named_(kKindKey, "GS");
    ASSERT_NE(s1, 0);
    ASSERT_NE(gs, 0);
    EXPECT_EQ(countNamed(kKindKey, "S1"), 1);
    EXPECT_EQ(db.getField(s1, "kt"), "1");
    EXPECT_EQ(db.getField(s1, "total"), "5");
    EXPECT_EQ(db.getField(s1, "cnt"), "5");
    EXPECT_EQ(db.getField(gs, "kt"), "1");
    EXPECT_EQ(db.getField(gs, "total"), "1");
    EXPECT_EQ(links(s1, kKindCylinder), std::vector<std::int32_t>{z10});
    // The ids depend on the order in which the import makes the cylinders, so the expected list is
    // sorted instead of relying on that order.
    EXPECT_EQ(links(gs, kKindCylinder), sorted({z10, z11}));

    EXPECT_TRUE(journalFiles().empty());
    EXPECT_TRUE(journalsShown.empty());
    ASSERT_EQ(infos().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the beginning. What follows this sentence in the notice is left open.
    EXPECT_EQ(infos()[0].rfind("Die Datei wurde verarbeitet.", 0), 0u);
    // The import runs in two passes, a check and then the import proper. Each has to show its
    // panel once, in this order, and offer Cancel.
    EXPECT_EQ(panels, (std::vector<std::string>{"Die XML-Datei wird geprüft. [Abbrechen]",
                                                "Die XML-Datei wird importiert. [Abbrechen]"}));
}

// Each Portier dialect reads its own spelling of the names only; lengths, key types and the locks through keys.
class PortierTest : public XmlImportTest, public ::testing::WithParamInterface<bool>
{
};

// Both dialects must give the same records from their own spelling, so the expected values below
// do not depend on the parameter: true reads the "Portier" plan, false the "portier" one.
TEST_P(PortierTest, EachDialectReadsItsOwnSpelling)
{
    ASSERT_TRUE(importText(GetParam() ? portierUpper() : portierLower()));
    // The cylinder's name is its number, two blanks and its length. The length joins the outer and
    // inner measure with a slash: 30 and 35 give "30/35", while P2 has an outer measure of 40
    // alone and gives "40" without a slash.
    const std::int32_t p1 = named_(kKindCylinder, "P1  30/35");
    const std::int32_t p2 = named_(kKindCylinder, "P2  40");
    ASSERT_NE(p1, 0);
    ASSERT_NE(p2, 0);
    EXPECT_EQ(db.getField(p1, "len"), "30/35");
    // This field keeps the bare number, without the length that the name carries.
    EXPECT_EQ(db.getField(p1, "k603"), "P1");
    EXPECT_EQ(db.getField(p1, "ctyp"), "DZ");
    EXPECT_EQ(db.getField(p1, "ccnt"), "2");
    EXPECT_EQ(db.getField(p2, "len"), "40");
    // The third Schliessung has its name in the other dialect's spelling, so it must not become a
    // cylinder. The total below also catches one made without a name.
    EXPECT_EQ(named_(kKindCylinder, "Wrong"), 0);
    EXPECT_EQ(all(kKindCylinder).size(), 2u);

    const std::int32_t door = named_(kKindDoor, "T1");
    ASSERT_NE(door, 0);
    EXPECT_EQ(db.getField(door, "rom"), "Raum 1");
    // The position comes from the Sortierung element, which is 3 for this door's cylinder.
    EXPECT_EQ(db.getField(door, "pos"), "3");
    EXPECT_EQ(links(door, kKindCylinder), std::vector<std::int32_t>{p1});
    EXPECT_EQ(links(door, kKindBuilding), std::vector<std::int32_t>{houseA});

    // The cylinders' keys, the group key and the single key.
    const std::int32_t keyP1 = named_(kKindKey, "P1");
    // P2 has no element of its own under Schluessel, yet its key must exist and be linked to
    // cylinder P2: the second Funktion names it as the way from G1 to that cylinder.
    const std::int32_t keyP2 = named_(kKindKey, "P2");
    const std::int32_t g1 = named_(kKindKey, "G1");
    ASSERT_NE(keyP1, 0);
    ASSERT_NE(keyP2, 0);
    ASSERT_NE(g1, 0);
    EXPECT_EQ(links(keyP1, kKindCylinder), std::vector<std::int32_t>{p1});
    EXPECT_EQ(links(keyP2, kKindCylinder), std::vector<std::int32_t>{p2});
    // A Gruppenschluessel becomes key type 2 and an Einzelschluessel type 1; Anzahl gives the
    // total.
    EXPECT_EQ(db.getField(g1, "kt"), "2");
    EXPECT_EQ(db.getField(g1, "total"), "2");
    EXPECT_EQ(db.getField(keyP1, "kt"), "1");
    EXPECT_EQ(db.getField(keyP1, "total"), "3");
    // A Portier lock finds its cylinders through the key named by its "In" element.
    EXPECT_EQ(links(g1, kKindCylinder), sorted({p1, p2}));
    EXPECT_TRUE(errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Dialects, PortierTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Portier" : "portier"; });

TEST_F(XmlImportTest, ThePassMovesItsBarThroughItsSave)
{
    // The import is handed over as a callable, so that the helper can watch the bar while it runs.
    expectBarThroughTheSave([this] { return ImportXmlPlanFile(testsupport::copyFixture("import/plan.xml", dir)); });
    // Shows that the watched run did import the plan and did not end early.
    EXPECT_NE(named_(kKindCylinder, "Z10"), 0);
}

// The pass's save cannot be left half-way: from its first step the panel offers no Cancel and says that it saves, and
// the plan is imported and saved as told.
TEST_F(XmlImportTest, AtTheFirstSaveStepThePanelOffersNoCancel)
{
    const std::string before = dataBytes();
    bool imported = false;
    // The helper tries to cancel at the first step of the save, returns what the panel showed at
    // that moment, and hands the import's result back through the last argument.
    const AtSave at = cancelAtTheFirstSaveStep(
        [this] { return ImportXmlPlanFile(testsupport::copyFixture("import/plan.xml", dir)); }, imported);
    // Asserted first, because the other values say nothing if the save reported no step.
    ASSERT_TRUE(at.reached);
    EXPECT_FALSE(at.offeredCancel);
    EXPECT_EQ(at.text, "Wird gespeichert ...");
    // The attempt to cancel comes too late to count: the import still reports success, the
    // cylinder is there and the file has changed.
    EXPECT_TRUE(imported);
    EXPECT_NE(named_(kKindCylinder, "Z10"), 0);
    EXPECT_NE(dataBytes(), before);
}

// Pieces of cylinders with the same name add up in one record, here 2 + 3 = 5, and their shared
// door is made once. Of the six keys, E has no pieces and the last has no name, so four remain.
TEST_F(XmlImportTest, CountsOfKeysAndCylinders)
{
    ASSERT_TRUE(importText(keyPlanner("Haus A", cylinderElement("Z1", 2, "D1") + cylinderElement("Z1", 3, "D1"),
                                      keyElement("A", 1) + keyElement("B", 1) + keyElement("C", 1) +
                                          keyElement("D", 1) + keyElement("E", 0) + keyElement("", 4))));
    for (const char* key : {"A", "B", "C", "D"}) {
        EXPECT_EQ(db.getField(named_(kKindKey, key), "total"), "1") << key;
        EXPECT_EQ(db.getField(named_(kKindKey, key), "kt"), "1") << key;
    }
    EXPECT_EQ(named_(kKindKey, "E"), 0) << "no pieces: skipped";
    // The total also covers the nameless key, which cannot be looked up by name.
    EXPECT_EQ(all(kKindKey).size(), 4u);
    EXPECT_EQ(countNamed(kKindCylinder, "Z1"), 1);
    EXPECT_EQ(db.getField(named_(kKindCylinder, "Z1"), "ccnt"), "5");
    EXPECT_EQ(countNamed(kKindDoor, "D1"), 1);
}

// The opening "<" may be the eighth character at the latest: seven blanks before it pass, eight do
// not.
TEST_F(XmlImportTest, TheDeclarationMustBeginWithinEightCharacters)
{
    const std::string plan = keyPlanner("Haus A", cylinderElement("Z1", 1, "D1"), "");
    struct Case {
        const char* name;
        std::string bytes;
        bool imported;
    };
    // In the first case the byte-order mark takes three bytes and six blanks and line breaks
    // follow, nine bytes before the "<". It is still imported, so the mark must not be counted by
    // its bytes. "Der Plan: " is ten characters long and so lies beyond the limit too.
    const Case cases[] = {
        {"mark and blanks", "\xEF\xBB\xBF   \r\n " + plan, true},
        {"seven blanks", std::string(7, ' ') + plan, true},
        {"eight blanks", std::string(8, ' ') + plan, false},
        {"text before", "Der Plan: " + plan, false},
        {"no declaration", portierReplaced(plan, kDeclaration, ""), false},
    };
    for (const Case& c : cases) {
        // The list of messages grows over all cases, so each case is measured against the count
        // before it.
        const std::size_t errorsBefore = errors().size();
        EXPECT_EQ(importText(c.bytes, std::string(c.name) + ".xml"), c.imported) << c.name;
        if (c.imported) {
            EXPECT_EQ(errors().size(), errorsBefore) << c.name;
        } else {
            ASSERT_EQ(errors().size(), errorsBefore + 1) << c.name;
            // folder() ends with a path separator in this fixture, as names are appended to it
            // directly.
            EXPECT_EQ(errors().back(), kLoadError + "\rDie Datei \"" + folder() + c.name + ".xml" +
                                           "\" ist keine XML-Datei: sie beginnt nicht mit \"<?xml\".")
                << c.name;
        }
    }
}

// The answer decides how the import goes on: No imports the plan with a door that has no building,
// Cancel ends the import, and Yes makes the building and links the door to it.
TEST_F(XmlImportTest, AnUnknownBuildingIsAskedFor)
{
    const std::string question =
        "Die Angabe \"Haus B\" ist kein bekanntes Gebäude.\rSoll das Gebäude jetzt angelegt werden?";
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool imported;
        std::size_t questions;
        bool buildingMade;
    };
    // "yes" has to stay the last case. It makes "Haus B", and from then on the building is known
    // and would not be asked for.
    const Case cases[] = {
        {"no", {mrNo}, true, 1, false}, // asked once for both passes
        {"cancel", {mrCancel}, false, 1, false},
        {"yes", {mrYes}, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The door is named after the case, so that the links checked below belong to this import
        // and not to an earlier one.
        const std::string plan = keyPlanner("Haus B", cylinderElement("Z1", 1, c.name), keyElement("S", 1));
        for (int answer : c.answers)
            dialogs.answer(answer);
        const std::size_t asked = boxes(TMsgDlgType::Confirmation).size();
        const std::size_t failed = errors().size();
        EXPECT_EQ(importText(plan), c.imported);
        const std::vector<std::string> questions = boxes(TMsgDlgType::Confirmation);
        ASSERT_EQ(questions.size(), asked + c.questions);
        EXPECT_EQ(questions.back(), question);
        EXPECT_EQ(named_(kKindBuilding, "Haus B") != 0, c.buildingMade);
        // An answer left over would be taken for the question of the next case.
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        if (!c.imported) {
            ASSERT_EQ(errors().size(), failed + 1);
            EXPECT_EQ(errors().back(), "Die XML-Datei wurde nicht importiert.");
            // A cancelled import has made no door to look at.
            continue;
        }
        const std::int32_t door = named_(kKindDoor, c.name);
        ASSERT_NE(door, 0);
        if (c.buildingMade)
            EXPECT_EQ(links(door, kKindBuilding), std::vector<std::int32_t>{named_(kKindBuilding, "Haus B")});
        else
            EXPECT_TRUE(links(door, kKindBuilding).empty());
    }
    // Checked over all cases together: the one Yes makes the building once, although the import
    // goes through the plan in two passes.
    EXPECT_EQ(countNamed(kKindBuilding, "Haus B"), 1);
}

// Files that are no locking plan of a known dialect are refused with a message, and nothing is written.
TEST_F(XmlImportTest, BadFilesAreRefusedAndNothingIsWritten)
{
    const std::string plan = keyPlanner("Haus A", cylinderElement("Z1", 1, "D1"), keyElement("S", 1));
    std::string deep = kDeclaration + "<ExportByKeyPlanner>";
    // With the root this nests deeper than the limit by more than the four extra levels. Every
    // element is closed again, so depth is the one reason left to refuse the file.
    for (int i = 0; i < kXmlMaxDepth + 4; ++i)
        deep += "<a>";
    for (int i = 0; i < kXmlMaxDepth + 4; ++i)
        deep += "</a>";
    deep += "</ExportByKeyPlanner>";
    const std::string withLine2 = portierReplaced(plan, "<Cylinders>", "\n<Cylinders>");
    // What each refusal says after the load error; "%F" stands for the file's path.
    const std::string damaged = "Die Datei \"%F\" ist in Zeile ";
    struct Case {
        const char* name;
        // Without a value no file is written, and the import gets a path at which nothing exists.
        std::optional<std::string> bytes;
        std::string error;
    };
    const Case cases[] = {
        {"truncated", plan.substr(0, plan.size() - 30),
         kLoadError + "\r" + damaged + "1 fehlerhaft: Die Datei endet mitten in einem Tag, Kommentar oder Abschnitt."},
        {"cut after the root", plan.substr(0, plan.find("<Cylinders>")),
         kLoadError + "\r" + damaged + "1 fehlerhaft: Das Element \"ExportByKeyPlanner\" wird nicht geschlossen."},
        {"crossed end tags", portierReplaced(plan, "</ShortDescription><Pieces>", "<Pieces></ShortDescription>"),
         kLoadError + "\r" + damaged + "1 fehlerhaft: Das End-Tag \"ShortDescription\" schließt kein offenes Element."},
        {"a stray end tag in line 4",
         kDeclaration + "\r\n<ExportByKeyPlanner>\r\n<Cylinders>\r\n</Keys>\r\n</ExportByKeyPlanner>\r\n",
         kLoadError + "\r" + damaged + "4 fehlerhaft: Das End-Tag \"Keys\" schließt kein offenes Element."},
        {"an element left open before the root's end tag",
         kDeclaration + "\n<ExportByKeyPlanner>\n\n<Keys>\n</ExportByKeyPlanner>\n",
         kLoadError + "\r" + damaged +
             "5 fehlerhaft: Das End-Tag \"ExportByKeyPlanner\" schließt kein offenes Element."},
        {"cut off in line 3", kDeclaration + "\r<ExportByKeyPlanner>\r<Keys>\r",
         kLoadError + "\r" + damaged + "3 fehlerhaft: Das Element \"Keys\" wird nicht geschlossen."},
        {"two roots", plan + "<Other/>",
         kLoadError + "\r" + damaged + "1 fehlerhaft: Das zweite Wurzelelement \"Other\" ist nicht erlaubt."},
        {"no element", kDeclaration + "\r\n",
         kLoadError + "\r" + damaged + "2 fehlerhaft: Die Datei enthält kein Element."},
        {"too deep", deep,
         kLoadError + "\r" + damaged + "1 fehlerhaft: Die Elemente sind tiefer als 255 Ebenen verschachtelt."},
        // Before, these three were imported without a word: a name cut at its NUL, or with replacement characters.
        {"a NUL in a name in line 2",
         portierReplaced(withLine2, "Z1",
                         std::string("Z\0"
                                     "1",
                                     3)),
         kLoadError + "\r" + damaged + "2 fehlerhaft: Ein Nullzeichen ist nicht erlaubt."},
        {"a reference to NUL", portierReplaced(plan, "Z1", "Z&#x00;1"),
         kLoadError + "\r" + damaged + "1 fehlerhaft: Ein Nullzeichen ist nicht erlaubt."},
        {"bytes that are no UTF-8 in line 2", portierReplaced(withLine2, "Z1", "Z\xC3(1"),
         kLoadError + "\r" + damaged + "2 fehlerhaft: Die Zeichen sind kein gültiges UTF-8."},
        {"no UTF-8 after a byte-order mark", "\xEF\xBB\xBF" + portierReplaced(plan, "Haus A", "Haus \xE4"),
         kLoadError + "\r" + damaged + "1 fehlerhaft: Die Zeichen sind kein gültiges UTF-8."},
        {"a KWD file", testsupport::readFileBytes(testsupport::fixturePath("import/plan.kwd")),
         kLoadError + "\rDie Datei \"%F\" ist keine XML-Datei: sie beginnt nicht mit \"<?xml\"."},
        {"missing file", std::nullopt, kLoadError + "\rDie Datei \"%F\" kann nicht gelesen werden."},
        {"unknown root", portierReplaced(plan, "ExportByKeyPlanner", "KeyPlan"),
         "Bitte senden Sie Ihre XML-Datei zur Prüfung an Olvar."},
        {"root in other case", portierReplaced(plan, "ExportByKeyPlanner", "exportbykeyplanner"),
         "Bitte senden Sie Ihre XML-Datei zur Prüfung an Olvar."},
    };
    // The loop below reads the status log, so the test cannot go on without one.
    ASSERT_NE(gStatusLog, nullptr);
    const std::string before = dataBytes();
    const std::string savedLog = ErrorLogFile;
    // The error log is a global path. It is pointed into the test's folder for the loop and put
    // back afterwards, so that later tests do not write here.
    ErrorLogFile = folder() + "logs/errors.log";
    for (const Case& c : cases) {
        // Each case starts without a log, so the entry found below must come from this import.
        // remove() merely returns false if there is no file yet.
        std::filesystem::remove(ErrorLogFile);
        const std::size_t shown = errors().size();
        // Entries up to this count belong to earlier cases and are left out of the search below.
        const int logged = gStatusLog->count();
        const std::string path = c.bytes ? file(std::string(c.name) + ".xml", *c.bytes) : folder() + "none.xml";
        EXPECT_FALSE(ImportXmlPlanFile(path)) << c.name;
        ASSERT_EQ(errors().size(), shown + 1) << c.name;
        // The path is known only now, as each case has its own file name.
        const std::string error = portierReplaced(c.error, "%F", path);
        EXPECT_EQ(errors().back(), error) << c.name;
        // The status log keeps the reason with the file.
        if (error.rfind(kLoadError, 0) == 0) {
            bool kept = false;
            for (int i = logged; i < gStatusLog->count(); ++i)
                kept = kept || (gStatusLog->entry(i).info == path &&
                                gStatusLog->entry(i).detail == error.substr(kLoadError.size() + 1));
            // Checked for files that could not be loaded. A file with an unknown root was read and
            // gets another message, which has no load error to cut off.
            EXPECT_TRUE(kept) << c.name;
        }
        // The error log names the file for the administrator, who sees no box.
        const std::string errorLog = testsupport::readFileBytes(ErrorLogFile);
        // The text up to the bracket is fixed; what the bracket holds is left open.
        EXPECT_NE(errorLog.find("\tError\tFile could not be loaded:\t" + path + " ("), std::string::npos)
            << c.name << ": " << errorLog;
        EXPECT_EQ(dataBytes(), before) << c.name;
    }
    ErrorLogFile = savedLog;
    // None of the refused files may be reported as processed.
    EXPECT_TRUE(infos().empty());

    // Bytes of a code page the file declares are read in it, not taken for broken UTF-8.
    ASSERT_TRUE(importText(portierReplaced(portierReplaced(plan, "UTF-8", "ISO-8859-1"), "Z1", "Z\xE4")));
    // The byte E4 is "ä" in ISO-8859-1 and becomes the two bytes C3 A4 in UTF-8, the form in which
    // the name is looked up.
    EXPECT_EQ(countNamed(kKindCylinder, "Z\xC3\xA4"), 1);
}

// A document type, or a reference to an entity other than XML's five, makes the file no plan to import: the reader
// would take the reference for a name. It is refused as unloadable, nothing is written and nothing is fetched.
// Character references and XML's own entities are read.
TEST_F(XmlImportTest, DocumentTypesAndForeignEntitiesAreRefused)
{
    // The external entity points to a file that exists, so the refusal cannot come from a missing
    // target.
    const std::string secret = file("secret.txt", "geheim");
    // "@" stands in the names of cylinder, door and key and in the lock that refers to them. The
    // cases fill it with a reference, or with nothing, which leaves the plain names Z, D and S.
    const std::string plan =
        keyPlanner("Haus A", cylinderElement("Z@", 1, "D@"), keyElement("S@", 1),
                   "<Lock><KeyPositionNumber>S@</KeyPositionNumber><CylinderPositionNumber>Z@</CylinderPositionNumber>"
                   "</Lock>");
    const std::string internal = "<!DOCTYPE ExportByKeyPlanner [<!ENTITY xxe \"Z99\">]>";
    const std::string external = "<!DOCTYPE ExportByKeyPlanner [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]>";
    const std::string withReference = portierReplaced(plan, "@", "&xxe;");
    const std::string doctype = "Eine Dokumenttyp-Deklaration ist nicht erlaubt.";
    const std::string entity = "Eine Entität ist unbekannt.";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // The first two files hold both a document type and references to the entity. The document
    // type stands first in the file and is the reason expected for them.
    const Case cases[] = {
        {"internal subset", portierReplaced(withReference, kDeclaration, kDeclaration + internal), doctype},
        {"external entity", portierReplaced(withReference, kDeclaration, kDeclaration + external), doctype},
        {"document type alone",
         portierReplaced(portierReplaced(plan, "@", ""), kDeclaration, kDeclaration + "<!DOCTYPE x>"), doctype},
        {"undeclared entity", withReference, entity},
        {"in the locking system's name", portierReplaced(portierReplaced(plan, "@", ""), "Anlage T", "&xxe;"), entity},
        {"in an attribute", portierReplaced(portierReplaced(plan, "@", ""), "<Cylinders>", "<Cylinders a=\"&xxe;\">"),
         entity},
    };
    const std::string before = dataBytes();
    for (const Case& c : cases) {
        const std::size_t shown = errors().size();
        EXPECT_FALSE(importText(c.bytes)) << c.name;
        ASSERT_EQ(errors().size(), shown + 1) << c.name;
        // The message is checked in two parts, its start with the folder and its reason, which
        // leaves the file name and the line number open.
        EXPECT_EQ(errors().back().rfind(kLoadError + "\rDie Datei \"" + folder(), 0), 0u) << c.name;
        EXPECT_NE(errors().back().find(" fehlerhaft: " + c.reason), std::string::npos) << errors().back();
        EXPECT_EQ(dataBytes(), before) << c.name;
    }

    // The references stand for "&", "A" and "<", so "Z@" must become "Z&A<". The lock uses the
    // same text and is resolved along with the names.
    ASSERT_TRUE(importText(portierReplaced(plan, "@", "&amp;&#65;&lt;")));
    EXPECT_NE(named_(kKindCylinder, "Z&A<"), 0);
    EXPECT_NE(named_(kKindKey, "S&A<"), 0);
    EXPECT_NE(named_(kKindDoor, "D&A<"), 0);
    // Each refused case added one message, so an equal count shows that the last import added
    // none.
    EXPECT_EQ(errors().size(), std::size(cases));
}

// A plan whose root element is empty, or holds a building alone, is well-formed but holds nothing to import: it is
// refused as holding no set, as a KWD file is, and nothing it names is made.
TEST_F(XmlImportTest, APlanWithoutSetsIsRefusedAndMakesNothing)
{
    // The last plan names the system "Anlage T" as well as a new building. Comparing this header
    // value shows that the system was not entered.
    const std::string namesBefore = db.getHeaderValue("KeysystemNames");
    int n = 0;
    // The declaration is taken out of the last plan because the loop puts it in front of every
    // root; otherwise it would stand there twice.
    for (const std::string& root :
         {std::string("<Portier/>"), std::string("<Portier></Portier>"), std::string("<ExportByKeyPlanner />"),
          std::string("<portier>\r\n</portier>"), portierReplaced(keyPlanner("Haus Neu", "", ""), kDeclaration, "")}) {
        SCOPED_TRACE(root);
        const std::size_t notices = infos().size();
        const std::size_t errorsBefore = errors().size();
        // The message quotes the file name, so each root gets its own, from leer1.xml to
        // leer5.xml.
        const std::string name = "leer" + std::to_string(++n) + ".xml";
        EXPECT_FALSE(importText(kDeclaration + root, name));
        ASSERT_EQ(errors().size(), errorsBefore + 1);
        EXPECT_EQ(errors().back(), "Die Datei \"" + folder() + name +
                                       "\" enthält keinen Datensatz: keine Zylinder, Schlüssel oder "
                                       "Schließfunktionen.\rDie XML-Datei wurde nicht importiert.");
        EXPECT_EQ(infos().size(), notices) << "no notice of a processed file";
    }
    EXPECT_TRUE(all(kKindCylinder).empty());
    EXPECT_TRUE(all(kKindKey).empty());
    // "Haus Neu" must not be made; the building from the set-up stays the only one.
    EXPECT_EQ(all(kKindBuilding), std::vector<std::int32_t>{houseA});
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), namesBefore);
}

TEST_F(XmlImportTest, CancelInTheCheckPassImportsNothing)
{
    // Makes the fixture cancel during the check pass, before the import pass begins to make
    // records.
    cancelCheckPass = true;
    EXPECT_FALSE(ImportXmlPlanFile(testsupport::copyFixture("import/plan.xml", dir)));
    // The same message as after Cancel at the building question: to the user both are an import
    // that was given up.
    EXPECT_EQ(errors(), std::vector<std::string>{"Die XML-Datei wurde nicht importiert."});
    for (std::uint8_t kind : {kKindDoor, kKindKey, kKindCylinder})
        EXPECT_TRUE(all(kind).empty()) << int(kind);
    EXPECT_TRUE(infos().empty());
}

TEST_F(XmlImportTest, TheMenuEntryAsksForTheFile)
{
    const std::string path = testsupport::copyFixture("import/plan.xml", dir);
    std::vector<TPlanOpenDialog> asked;
    // The chooser sets a path both times but returns true on the first call only. The second call
    // thus shows that the return value decides, and not whether a path was filled in.
    setPlanFileChooser([&](const TPlanOpenDialog& dialog, std::string& chosen) {
        asked.push_back(dialog);
        chosen = path;
        return asked.size() == 1;
    });
    EXPECT_TRUE(ImportXmlFile());
    // Must hold before the first request is read below.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Importieren");
    EXPECT_EQ(asked[0].filter, "XML  (*.xml)|*.xml|all files|*.*");
    EXPECT_EQ(asked[0].defaultExtension, ".xml");
    EXPECT_NE(named_(kKindCylinder, "Z10"), 0);

    // Closing the file dialog without a choice is no error, so no box of any kind may follow.
    const std::size_t boxesBefore = dialogs.requests().size();
    EXPECT_FALSE(ImportXmlFile());
    EXPECT_EQ(dialogs.requests().size(), boxesBefore);
}

} // namespace
