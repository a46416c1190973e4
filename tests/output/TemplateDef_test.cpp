/*
 * Pins down the value rules of a print template definition: how margins are limited and defaulted,
 * which fields count when two definitions are compared, and what a reset leaves alone. The later
 * tests send margins through a database record and back. Writing limits a value or drops the
 * field, and reading puts the default in place of a missing one, so the two are checked as a pair.
 * Margins are texts throughout, and an empty text means that none is set.
 */
#include "output/TemplateDefUnit.h"

#include "store/CoreModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{

TPrintMargins margins(const char* left, const char* right, const char* top, const char* bottom)
{
    // The values are filled in by position, so this relies on the members being declared in the
    // order left, right, top, bottom.
    return {left, right, top, bottom};
}

void expectTemplateMargins(const TPrintMargins& m, const char* left, const char* right, const char* top,
                           const char* bottom)
{
    EXPECT_EQ(m.MarginLeft, left);
    EXPECT_EQ(m.MarginRight, right);
    EXPECT_EQ(m.MarginTop, top);
    EXPECT_EQ(m.MarginBottom, bottom);
}

class TemplateRecordTest : public CoreModelTest
{
protected:
    std::int32_t templateRecord() { return named(69, "Liste quer"); }
};

} // namespace

// Negative numbers give an empty text, meaning not set, and anything above 100 is held at 100.
// Zero is a real margin and stays "0".
TEST(TemplateDefs, MarginText)
{
    EXPECT_EQ(MarginText(-1), "");
    EXPECT_EQ(MarginText(0), "0");
    EXPECT_EQ(MarginText(99), "99");
    EXPECT_EQ(MarginText(100), "100");
    EXPECT_EQ(MarginText(150), "100");
}

TEST(TemplateDefs, SetMarginsDefaultsTheNegativeOnes)
{
    TPrintMargins m;
    // The numbers go in as top, right, bottom, left, unlike the helper's order. Here top is 10,
    // bottom is cut from 150 to 100, and the two negative ones become the defaults 15 for right
    // and 22 for left.
    SetMargins(m, 10, -1, 150, -5);
    expectTemplateMargins(m, "22", "15", "10", "100");
    SetMargins(m, -1, -1, -1, 0);
    expectTemplateMargins(m, "0", "15", "16", "16");

    // Only empty texts are filled: the 7 on the right stays, while the other three take 22, 16 and
    // 16.
    TPrintMargins partly = margins("", "7", "", "");
    DefaultMargins(partly);
    expectTemplateMargins(partly, "22", "7", "16", "16");
    EXPECT_TRUE(MarginsEqual(partly, margins("22", "7", "16", "16")));
    EXPECT_FALSE(MarginsEqual(partly, margins("22", "7", "16", "17")));
}

TEST(TemplateDefs, EqualityComparesTheStampNotTheHtml)
{
    TTemplateDsRec a;
    a.id = 12;
    a.name = "Ausgabe";
    a.html = "<p>eins</p>";
    a.HtmlStamp = 77;
    a.margins = margins("22", "15", "16", "16");
    TTemplateDsRec b = a;
    // A change of the text alone goes unnoticed, so whoever changes html must also change
    // HtmlStamp for the definition to count as changed.
    b.html = "<p>zwei</p>";
    b.dskind = 4; // the document kinds are not compared either
    EXPECT_TRUE(TemplateDefsEqual(a, b));

    // Starts from a fresh copy of a on each call, so each expectation below depends on one changed
    // field only.
    const auto differs = [&](auto change) {
        TTemplateDsRec c = a;
        change(c);
        return !TemplateDefsEqual(a, c);
    };
    EXPECT_TRUE(differs([](TTemplateDsRec& c) { c.HtmlStamp = 78; }));
    EXPECT_TRUE(differs([](TTemplateDsRec& c) { c.id = 13; }));
    EXPECT_TRUE(differs([](TTemplateDsRec& c) { c.name = "Rückgabe"; }));
    EXPECT_TRUE(differs([](TTemplateDsRec& c) { c.useWord = "1"; }));
    EXPECT_TRUE(differs([](TTemplateDsRec& c) { c.WordFN = "*DataPath*x.docx"; }));
    EXPECT_TRUE(differs([](TTemplateDsRec& c) { c.margins.MarginBottom = "10"; }));
}

TEST(TemplateDefs, ResetKeepsStampAndMargins)
{
    TTemplateDsRec d;
    d.id = 5;
    d.name = "n";
    d.useWord = "1";
    d.WordFN = "f.docx";
    d.html = "<p>";
    d.HtmlStamp = 3;
    d.margins.MarginLeft = "30";
    // The two numbers become the new dskind and transtype. Stamp and margins survive, so code that
    // reuses a definition has to set those itself.
    ResetTemplateDef(d, 4, 10);
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.useWord, "");
    EXPECT_EQ(d.WordFN, "");
    EXPECT_EQ(d.html, "");
    EXPECT_EQ(d.dskind, 4);
    EXPECT_EQ(d.transtype, 10);
    EXPECT_EQ(d.HtmlStamp, 3);
    EXPECT_EQ(d.margins.MarginLeft, "30");
}

TEST_F(TemplateRecordTest, MarginsRoundTripThroughTheRecord)
{
    const std::int32_t id = templateRecord();
    // Gives the field a value first, so that the write below has something to remove.
    db.setField(id, "MarginTop", "12");
    // 150 is stored as 100, while the empty text and the non-numeric "x" remove their fields. On
    // reading, those two come back as the defaults 15 and 16.
    WriteMarginsToRecord(margins("150", "", "x", "8"), id);
    EXPECT_EQ(db.getField(id, "MarginLeft"), "100");
    EXPECT_EQ(db.getField(id, "MarginRight"), "");
    EXPECT_EQ(db.getField(id, "MarginTop"), "");
    EXPECT_EQ(db.getField(id, "MarginBottom"), "8");
    EXPECT_EQ(lineOf(id).find("MarginTop"), std::string::npos);
    expectTemplateMargins(ReadMarginsOfRecord(id), "100", "15", "16", "8");

    // A negative text counts as not set, so the right margin reads back as 15; 0 and 100 are still
    // within the range and are kept.
    WriteMarginsToRecord(margins("0", "-3", "016", "100"), id);
    expectTemplateMargins(ReadMarginsOfRecord(id), "0", "15", "16", "100");
}

TEST_F(TemplateRecordTest, ReadingCutsLongTextsAndDefaultsWithoutRecord)
{
    const std::int32_t id = templateRecord();
    db.setField(id, "MarginRight", "123456789");
    // Reading cuts the text to seven characters but does not hold it at 100; that limit belongs to
    // writing.
    EXPECT_EQ(ReadMarginsOfRecord(id).MarginRight, "1234567");
    expectTemplateMargins(ReadMarginsOfRecord(0), "22", "15", "16", "16");
    expectTemplateMargins(ReadMarginsOfRecord(9999), "22", "15", "16", "16");
    // Without a database, reading gives the defaults even for an id that was valid a moment ago,
    // and writing must return without touching anything.
    MainDB = nullptr;
    expectTemplateMargins(ReadMarginsOfRecord(id), "22", "15", "16", "16");
    WriteMarginsToRecord(margins("1", "2", "3", "4"), id); // no database: nothing happens
}
