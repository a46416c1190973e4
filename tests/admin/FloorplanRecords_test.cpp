// Floor-plan records and door symbols: picture file names, reading and writing symbols, the hit test, the display
// settings, and refused writes.
#include "admin/FloorplanUnit.h"
#include "tests/admin/FloorplanTestSupport.h"

#include <QFile>

namespace
{

// Checks floor-plan handling in three layers: how building and floor become a picture file name,
// how a door bar is drawn and blended into a picture, and how plans and symbols are kept as linked
// records. The name and drawing tests need no database. The record tests plant raw plans and
// symbols, or create them through the functions under test, and then look into the data file for
// fields and for links from both ends. In these tests 40 serves as the building and 50 and 51 as
// doors. Globals such as the data folder and the door colours are shared, so tests set or restore
// them.
struct FileNameCase {
    std::int32_t building;
    const char* floor;
    const char* name;
};

TEST(FloorplanFileNames, BuildingInHexAndFloorBytesInHex)
{
    // Both globals decide the folder and outlive this test, so they are kept here and put back at
    // the end.
    const std::string saved = gBaseDataFolder;
    const TMandantInfoRec* savedClient = gCurrentClientEntry;
    gBaseDataFolder = "/tmp/clavora-plan-names/";
    gCurrentClientEntry = nullptr;
    const std::string folder = FloorplanFolder().value();
    EXPECT_TRUE(folder.ends_with("Images/Floorplan/")) << folder;
    // The building is padded to at least four hex digits, not cut to four: 255 gives 00FF, 70000
    // gives 11170. The floor is trimmed and put in capitals before its bytes are written, so " 1.
    // og " becomes "1. OG", that is 31 2E 20 4F 47.
    const FileNameCase cases[] = {
        {5, "EG", "0005-4547.jpg"},
        {255, "2. OG", "00FF-322E204F47.jpg"},
        {5, " 1. og ", "0005-312E204F47.jpg"},
        {70000, "EG", "11170-4547.jpg"},
        // Umlauts the ANSI code page holds keep their single byte.
        {1, "Küche", "0001-4BDC434845.jpg"},
        // "ß" has no capital of its own in the code page and stays one byte: "Erdgeschoß" and "Erdgeschoss" keep
        // two pictures.
        {1, "Erdgeschoß", "0001-45524447455343484FDF.jpg"},
        {1, "Erdgeschoss", "0001-45524447455343484F5353.jpg"},
    };
    for (const FileNameCase& c : cases)
        EXPECT_EQ(FloorplanPictureFileName(c.building, c.floor), folder + c.name) << c.floor;
    // The name of the building's link field uses the same floor encoding as the picture file: "EG"
    // is 4547 in both.
    EXPECT_EQ(FloorplanLinkField("EG"), "FpLnk4547");
    gBaseDataFolder = saved;
    gCurrentClientEntry = savedClient;
}

// Two floors whose names the code page cannot hold must not share one picture file.
TEST(FloorplanFileNames, TextsOutsideTheCodePageKeepTheirOwnNames)
{
    const std::string first = EncodeFloorText("Этаж 1");
    const std::string second = EncodeFloorText("Этаж 2");
    EXPECT_NE(first, second);
    // 3F is the question mark that a code page conversion puts in place of letters it lacks. The
    // two names differ in their digit anyway, so this check, not the one above, shows that the
    // letters themselves survive.
    EXPECT_EQ(first.find("3F"), std::string::npos);
    // Their UTF-8 bytes, upper case: "ЭТАЖ 1".
    EXPECT_EQ(first, "D0ADD0A2D090D09620"
                     "31");
}

TEST(DoorBars, UprightAtStepZeroFlatAtStepFour)
{
    // Grows a rectangle pixel by pixel around everything dark, starting from an empty one. Its
    // proportions tell which way the bar lies without fixing exact pixels.
    const auto blackBounds = [](const QImage& bar) {
        QRect bounds;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x)
                if (qBlue(bar.pixel(x, y)) <= 127)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    const QRect upright = blackBounds(MakeDoorBar(40, 0));
    EXPECT_GT(upright.height(), 2 * upright.width()) << upright.width() << "x" << upright.height();
    // Four steps make a quarter turn, so eight make a half turn, after which a bar looks the same
    // as before.
    const QRect flat = blackBounds(MakeDoorBar(40, 4));
    EXPECT_GT(flat.width(), 2 * flat.height()) << flat.width() << "x" << flat.height();
    // The bar is filled, not only outlined: the centre is black.
    EXPECT_LE(qBlue(MakeDoorBar(40, 2).pixel(20, 20)), 127);
    EXPECT_TRUE(MakeDoorBar(0, 0).isNull());
    // The cache hands out the same picture for a size and step.
    TDoorBars bars;
    const QImage& a = bars.bar(30, 9);
    // Compares addresses, not pixels: step 9 must give the very image stored for step 1, as 9 - 8
    // = 1. The reference taken first has to stay valid across the second call.
    EXPECT_EQ(&a, &bars.bar(30, 1));
    EXPECT_EQ(bars.sizeCount(), 1);
}

TEST(DoorBars, BlendRuleKeepsLinesMixesGreyAndColoursWhite)
{
    // Three columns under the symbol's centre: black, mid grey and white.
    QImage target(3, 1, QImage::Format_ARGB32);
    target.setPixel(0, 0, qRgb(0, 0, 0));
    target.setPixel(1, 0, qRgb(128, 128, 128));
    target.setPixel(2, 0, qRgb(255, 255, 255));
    TDoorCoord c;
    c.X = 1;
    c.Y = 0;
    c.Size = 40;
    c.Rotation = 4; // flat: covers the whole row
    // The colours are global, so they are set to their defaults before exact pixel values are
    // compared.
    doorColours() = TDoorColours{};
    DrawDoorSymbol(target, c);
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
    // Grey is averaged with the door colour, giving 191, 176, 64. White is replaced outright
    // instead: averaging would give 239 for green, not the 224 expected below.
    EXPECT_EQ(target.pixel(1, 0), qRgb((128 + 255) / 2, (128 + 224) / 2, (128 + 0) / 2));
    EXPECT_EQ(target.pixel(2, 0), qRgb(255, 224, 0));
    // Selected: the selected colour.
    target.setPixel(2, 0, qRgb(255, 255, 255));
    c.Selected = true;
    DrawDoorSymbol(target, c);
    EXPECT_EQ(target.pixel(2, 0), qRgb(0, 230, 255));
}

class FloorplanRecordsTest : public FloorplanDbTest
{
};

// One stored symbol and what reading it must give. x and y are compared in every row; size and
// rotation only where valid is true, so their values in the other rows carry no expectation.
struct CoordCase {
    const char* xy;  // nullptr: no field
    const char* dim; // nullptr: no field
    const char* rot;
    bool valid;
    std::int32_t x, y, size;
    std::uint8_t rotation;
};

TEST_F(FloorplanRecordsTest, ReadDoorCoordTable)
{
    const std::int32_t plan = rawPlan(40, "EG");
    // A symbol is unusable when its Y or its size cannot be read. Other unreadable parts fall back
    // to 0: "abc;40" is valid with X 0, and a rotation of "x" is valid with 0. Rotation 9 is kept
    // as stored, not reduced to 1, and a negative size becomes 0.
    const CoordCase cases[] = {
        {"100;50", "40", "2", true, 100, 50, 40, 2},
        {"12;", "40", "0", false, 12, kNoCoordinate, 0, 0},
        {nullptr, "40", "0", false, 0, kNoCoordinate, 0, 0},
        {"abc;40", "30", "1", true, 0, 40, 30, 1},
        {"10;10", "x", "1", false, 10, 10, -1, 0},
        {"10;10", "0", "1", true, 10, 10, 0, 1},
        {"10;10", "20", "x", true, 10, 10, 20, 0},
        {"10;10", "20", "9", true, 10, 10, 20, 9},
        {"-5;7", "20", "3", true, -5, 7, 20, 3},
        // A size no editor makes would cost a bar bitmap of that side squared: bounded where it is read.
        {"10;10", "2000000000", "0", true, 10, 10, kMaxDoorSymbolSize, 0},
        {"10;10", "-7", "0", true, 10, 10, 0, 0},
    };
    for (const CoordCase& c : cases) {
        std::vector<std::pair<const char*, const char*>> fields;
        // A null entry leaves the field out of the record altogether, which is not the same as
        // storing an empty text.
        if (c.xy)
            fields.emplace_back("xy", c.xy);
        if (c.dim)
            fields.emplace_back("dim", c.dim);
        fields.emplace_back("rot", c.rot);
        fields.emplace_back("r", "Notausgang");
        const std::int32_t id = rawSymbol(plan, fields);
        TDoorCoord coord;
        // Set beforehand because reading must leave the selection as it was; it is not part of the
        // stored record.
        coord.Selected = true;
        EXPECT_EQ(ReadDoorCoord(id, coord), c.valid) << (c.xy ? c.xy : "(none)") << " " << c.dim;
        EXPECT_EQ(coord.X, c.x) << c.xy;
        EXPECT_EQ(coord.Y, c.y) << c.xy;
        EXPECT_TRUE(coord.Selected);
        if (c.valid) {
            EXPECT_EQ(coord.Size, c.size) << c.dim;
            EXPECT_EQ(coord.Rotation, c.rotation) << c.rot;
            EXPECT_EQ(coord.Hint, "Notausgang");
        }
    }
}

TEST_F(FloorplanRecordsTest, HitTestIsStrictAndSkipsUnusableSymbols)
{
    const std::int32_t plan = rawPlan(40, "EG");
    (void)rawSymbol(plan, {{"xy", "12;"}, {"dim", "40"}});    // no position
    (void)rawSymbol(plan, {{"xy", "100;100"}, {"dim", "0"}}); // size 0: never hit
    // The odd size shows the integer halving: 41 div 2 is 20, so a distance of 19 hits and 20 does
    // not. The larger symbol at the same place is listed later and is found only where this one no
    // longer reaches.
    const std::int32_t a = rawSymbol(plan, {{"xy", "100;100"}, {"dim", "41"}});
    const std::int32_t b = rawSymbol(plan, {{"xy", "100;100"}, {"dim", "60"}});
    EXPECT_EQ(DoorSymbolAt(plan, 100, 100), a) << "the first in list order";
    EXPECT_EQ(DoorSymbolAt(plan, 119, 100), a);
    EXPECT_EQ(DoorSymbolAt(plan, 120, 100), b) << "X + Size div 2 is outside the first";
    EXPECT_EQ(DoorSymbolAt(plan, 130, 100), 0) << "X + 60 div 2 is outside the second";
    // The same strict limit upwards: 100 - 70 is 30, exactly 60 div 2, so the larger symbol is not
    // hit either.
    EXPECT_EQ(DoorSymbolAt(plan, 100, 70), 0);
    EXPECT_EQ(DoorSymbolAt(0, 100, 100), 0);
}

TEST_F(FloorplanRecordsTest, NewRecordsAreLinkedAndStored)
{
    const std::int32_t plan = NewFloorplanRecord(40, "EG", "/x/0028-4547.jpg");
    ASSERT_NE(plan, 0);
    EXPECT_EQ(fieldInFile(plan, "n"), "Floorplan");
    EXPECT_EQ(fieldInFile(plan, "flr"), "EG");
    EXPECT_EQ(fieldInFile(plan, "jpg"), "/x/0028-4547.jpg");
    // The middle number is the kind of the record linked to: 61 a plan, 62 a symbol, 2 the
    // building, 3 a door. Links are stored at both ends, so both directions are checked.
    EXPECT_TRUE(linkedInFile(40, 61, plan));
    EXPECT_TRUE(linkedInFile(plan, 2, 40));
    EXPECT_EQ(FindFloorplanRecord(40, "EG"), plan);
    EXPECT_EQ(FindFloorplanRecord(40, "eg"), 0) << "the floor text is compared exactly";

    TDoorCoord coord;
    coord.X = 120;
    coord.Y = 80;
    coord.Size = 40;
    coord.Rotation = 2;
    coord.DoorId = 50;
    coord.Hint = "Haupteingang";
    // Without a plan no symbol is made, even though the coordinates and the door are usable.
    EXPECT_EQ(NewDoorSymbol(0, coord, kDoorSymbolTyp), 0);
    const std::int32_t symbol = NewDoorSymbol(plan, coord, kDoorSymbolTyp);
    ASSERT_NE(symbol, 0);
    EXPECT_EQ(fieldInFile(symbol, "n"), "Component");
    EXPECT_EQ(fieldInFile(symbol, "typ"), "3");
    EXPECT_EQ(fieldInFile(symbol, "xy"), "120;80");
    EXPECT_EQ(fieldInFile(symbol, "dim"), "40");
    EXPECT_EQ(fieldInFile(symbol, "rot"), "2");
    EXPECT_EQ(fieldInFile(symbol, "r"), "Haupteingang");
    EXPECT_TRUE(linkedInFile(plan, 62, symbol));
    EXPECT_TRUE(linkedInFile(symbol, 61, plan));
    EXPECT_TRUE(linkedInFile(50, 62, symbol));
    EXPECT_TRUE(linkedInFile(symbol, 3, 50));
    // Goes from the door over its symbol to the plan, so it depends on the links checked above.
    // Door 51 has no symbol and gives 0.
    EXPECT_EQ(FloorplanOfDoor(50), plan);
    EXPECT_EQ(FloorplanOfDoor(51), 0);
}

TEST_F(FloorplanRecordsTest, AnotherDoorMovesTheLinkWithItsAttributesAndNoneOnlyRemoves)
{
    const std::int32_t plan = rawPlan(40, "EG");
    TDoorCoord coord;
    coord.X = 10;
    coord.Y = 10;
    coord.Size = 40;
    coord.DoorId = 50;
    const std::int32_t symbol = NewDoorSymbol(plan, coord, kDoorSymbolTyp);
    ASSERT_NE(symbol, 0);
    {
        // The block closes the update and then the write access, in reverse order of declaration,
        // before WriteDoorCoord is called.
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        // Link attributes are kept for each direction, so both are marked; otherwise the checks
        // below could not tell whether both ends were cleared.
        ASSERT_TRUE(db->setLinkAttr(symbol, 50, "mark", "1"));
        ASSERT_TRUE(db->setLinkAttr(50, symbol, "mark", "1"));
    }
    coord.DoorId = 51;
    ASSERT_TRUE(WriteDoorCoord(symbol, coord));
    EXPECT_FALSE(linkedInFile(50, 62, symbol));
    EXPECT_FALSE(linkedInFile(symbol, 3, 50));
    EXPECT_TRUE(linkedInFile(51, 62, symbol));
    EXPECT_TRUE(linkedInFile(symbol, 3, 51));
    // Dropping the link must take its attributes along, or they would remain for a door the symbol
    // no longer belongs to.
    EXPECT_EQ(db->getLinkAttr(symbol, 50, "mark"), "");
    EXPECT_EQ(db->getLinkAttr(50, symbol, "mark"), "");

    // Door 0 means no door: the old link goes from both ends and no new one is made, while the
    // symbol itself stays.
    coord.DoorId = 0;
    ASSERT_TRUE(WriteDoorCoord(symbol, coord));
    EXPECT_FALSE(linkedInFile(51, 62, symbol));
    EXPECT_FALSE(linkedInFile(symbol, 3, 51));
    EXPECT_EQ(FloorplanOfDoor(51), 0);
    EXPECT_FALSE(WriteDoorCoord(0, coord));
}

TEST_F(FloorplanRecordsTest, RefusedWriteAccessShowsTheBlockedMessageAndWritesNothing)
{
    TPlanOtherWorkstation bert(dataFile());
    const std::int32_t plan = rawPlan(40, "EG");
    // The other workstation holds write access for the whole file, so the three calls that follow
    // are all refused, whatever record they concern.
    ASSERT_TRUE(bert.holdWriteAccess());
    EXPECT_EQ(NewFloorplanRecord(40, "OG", "x.jpg"), 0);
    TDoorCoord coord;
    coord.Size = 40;
    EXPECT_EQ(NewDoorSymbol(plan, coord, kDoorSymbolTyp), 0);
    TFloorplanPropsRec props;
    EXPECT_FALSE(WriteFloorplanProps(plan, props));
    bert.release();
    // Collects the texts first so that count and wording can be compared. Four dialogs for three
    // calls means that the question about waiting came once, ahead of the refusals, and was not
    // repeated.
    const std::vector<std::string> all = [&] {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            texts.push_back(r.text);
        return texts;
    }();
    ASSERT_EQ(all.size(), 4U) << "whether to wait on, then three refusals";
    EXPECT_EQ(all[1], all[2]);
    // The plan planted above is of kind 61, so a count of 0 for kind 62 shows that no half-made
    // symbol was left behind.
    EXPECT_EQ(recordsOfKindInFile(62), 0);
    EXPECT_EQ(FindFloorplanRecord(40, "OG"), 0);
}

TEST_F(FloorplanRecordsTest, ADoorHeldElsewhereStopsTheLinkAndStoresNothing)
{
    const std::int32_t plan = rawPlan(40, "EG");
    const std::int32_t symbol = rawSymbol(plan, {{"xy", "10;10"}, {"dim", "40"}});
    TPlanOtherWorkstation bert(dataFile());
    // Only the door is locked, not the symbol or the whole file. The new position could be written
    // by itself, but it must stay "10;10" because position and link are stored together or not at
    // all.
    ASSERT_TRUE(bert.lock(51));
    TDoorCoord coord;
    coord.X = 99;
    coord.Y = 99;
    coord.Size = 40;
    coord.DoorId = 51;
    EXPECT_FALSE(WriteDoorCoord(symbol, coord));
    EXPECT_EQ(dialogs.requests().size(), 1U);
    EXPECT_EQ(fieldInFile(symbol, "xy"), "10;10");
    EXPECT_FALSE(linkedInFile(51, 62, symbol));
}

TEST_F(FloorplanRecordsTest, DisplaySettingsReadAndWrite)
{
    TFloorplanPropsRec props;
    EXPECT_FALSE(ReadFloorplanProps(0, props));
    const std::int32_t plan = rawPlan(40, "EG");
    ASSERT_TRUE(ReadFloorplanProps(plan, props));
    EXPECT_EQ(props.StartZoom, 0);
    EXPECT_FALSE(props.Gray);
    // Colours are numbers with red in the lowest byte: 57599 is 255 + 224 * 256, the yellow 255,
    // 224, 0 of the drawing tests. 16770560 is 230 * 256 + 255 * 65536, the selected colour 0,
    // 230, 255.
    EXPECT_EQ(props.DoorColor, 57599U);
    EXPECT_EQ(props.SelectedColor, 16770560U);
    // The record stores the zoom as a percentage, while the settings hold its place in the list
    // 75, 50, 25. Empty or unreadable text gives the first place.
    const std::pair<const char*, int> zooms[] = {{"75", 0}, {"50", 1}, {"25", 2}, {"", 0}, {"x", 0}};
    for (const auto& [text, expected] : zooms) {
        {
            TWriteAccess access(*db);
            TUpdateBracket update(*db);
            db->setField(plan, "zoom", text);
        }
        ASSERT_TRUE(ReadFloorplanProps(plan, props));
        EXPECT_EQ(props.StartZoom, expected) << text;
    }
    // Values that differ from the defaults, so that the reading back below cannot pass on defaults
    // alone. Place 2 must be stored as "25".
    props.StartZoom = 2;
    props.Gray = true;
    props.DoorColor = 255;
    props.SelectedColor = 65280;
    ASSERT_TRUE(WriteFloorplanProps(plan, props));
    EXPECT_EQ(fieldInFile(plan, "zoom"), "25");
    EXPECT_EQ(fieldInFile(plan, "gray"), "1");
    EXPECT_EQ(fieldInFile(plan, "color1"), "255");
    EXPECT_EQ(fieldInFile(plan, "color2"), "65280");
    TFloorplanPropsRec back;
    ASSERT_TRUE(ReadFloorplanProps(plan, back));
    EXPECT_EQ(back.StartZoom, 2);
    EXPECT_TRUE(back.Gray);
    EXPECT_EQ(back.DoorColor, 255U);
    EXPECT_EQ(back.SelectedColor, 65280U);
    EXPECT_FALSE(WriteFloorplanProps(0, props));
}

TEST_F(FloorplanRecordsTest, DrawingAtHalfZoomWithTheWorkingCopy)
{
    doorColours() = TDoorColours{};
    const std::int32_t plan = rawPlan(40, "EG");
    // The odd numbers test the rounding at half zoom, where halves go to the even neighbour: 50.5
    // becomes 50, 25.5 becomes 26 and 22.5 becomes 22.
    const std::int32_t a = rawSymbol(plan, {{"xy", "101;51"}, {"dim", "45"}, {"rot", "0"}});
    const std::int32_t b = rawSymbol(plan, {{"xy", "20;150"}, {"dim", "30"}, {"rot", "4"}});
    (void)rawSymbol(plan, {{"xy", "12;"}, {"dim", "30"}});
    // At zoom 50 the first symbol is drawn at (50, 26) with size 22: exactly what a direct drawing there gives.
    QImage drawn = filledPicture(150, 100, Qt::white);
    // The plan holds three symbols; the one without a Y is neither drawn nor counted.
    ASSERT_EQ(DrawDoorSymbols(plan, &drawn, 50, 0, nullptr), 2);
    QImage expected = filledPicture(150, 100, Qt::white);
    TDoorCoord c;
    c.X = 50;
    c.Y = 26;
    c.Size = 22;
    DrawDoorSymbol(expected, c);
    // Starts from defaults again so that nothing of the first symbol carries over into the second.
    c = TDoorCoord{};
    c.X = 10;
    c.Y = 75;
    c.Size = 15;
    c.Rotation = 4;
    DrawDoorSymbol(expected, c);
    EXPECT_EQ(drawn, expected);

    // The selected symbol takes the selected colour and the working copy's position.
    QImage selected = filledPicture(200, 200, Qt::white);
    // Stands for a symbol being edited and not yet saved. It replaces the stored position, size
    // and rotation of the selected symbol for this drawing and leaves the record alone.
    TDoorCoord working;
    working.X = 150;
    working.Y = 150;
    working.Size = 40;
    ASSERT_EQ(DrawDoorSymbols(plan, &selected, 100, a, &working), 2);
    EXPECT_EQ(selected.pixel(150, 150), qRgb(0, 230, 255));
    EXPECT_EQ(selected.pixel(101, 51), qRgb(255, 255, 255)) << "the stored position is not drawn";
    // The other symbol keeps its stored place and the normal colour, so the working copy and the
    // selection affect just the one named.
    EXPECT_EQ(selected.pixel(20, 150), qRgb(255, 224, 0));
    (void)b;
    // A symbol over the edge: only its pixels inside are drawn.
    QImage small = filledPicture(10, 10, Qt::white);
    // The count is of usable symbols, not of visible ones: the first starts at about X 79 and the
    // second at about Y 135, both beyond this 10 by 10 picture.
    EXPECT_EQ(DrawDoorSymbols(plan, &small, 100, 0, nullptr), 2);
    EXPECT_EQ(DrawDoorSymbols(0, &small, 100, 0, nullptr), 0);
}

TEST_F(FloorplanRecordsTest, RemovingSymbolsAndLinks)
{
    const std::int32_t plan = rawPlan(40, "EG");
    TDoorCoord coord;
    coord.Size = 40;
    // Both symbols belong to the same door, so deleting them has to clear two links from one door
    // record.
    coord.DoorId = 50;
    const std::int32_t a = NewDoorSymbol(plan, coord, kDoorSymbolTyp);
    const std::int32_t b = NewDoorSymbol(plan, coord, kDoorSymbolTyp);
    ASSERT_TRUE(DeleteFloorplanSymbols(plan));
    EXPECT_EQ(recordsOfKindInFile(62), 0);
    // Deleting the records is not enough: the links kept at the door and at the plan must go too,
    // or they would point to symbols that no longer exist.
    EXPECT_FALSE(linkedInFile(50, 62, a));
    EXPECT_FALSE(linkedInFile(plan, 62, b));
    EXPECT_TRUE(DoorSymbolsOf(plan).empty());

    std::filesystem::create_directories(dir.file("docs"));
    const std::string file = dir.file("docs/plan.pdf");
    testsupport::writeFileBytes(file, "%PDF-1.4");
    EXPECT_FALSE(HasFloorplanPicture(40, "EG"));
    // The field keeps the whole text, but the part before the semicolon is what counts as the
    // linked file.
    ASSERT_TRUE(SetFloorplanLink(40, "EG", file + ";old"));
    EXPECT_EQ(fieldInFile(40, "FpLnk4547"), file + ";old");
    EXPECT_EQ(FloorplanLinkedFile(40, "EG"), file);
    // No picture was stored for this floor, so the link by itself is enough for a plan to count as
    // present.
    EXPECT_TRUE(HasFloorplanPicture(40, "EG"));
    // An empty file name removes the link, and with it the floor's picture.
    ASSERT_TRUE(SetFloorplanLink(40, "EG", ""));
    EXPECT_EQ(fieldInFile(40, "FpLnk4547"), "");
    EXPECT_FALSE(HasFloorplanPicture(40, "EG"));
}

} // namespace
