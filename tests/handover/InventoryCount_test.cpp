// Saving a stock-taking count: the stock count and the inventory history line, and the counts that write nothing
// (negative ones ignored; one that is no whole number refused with a message instead of wiping the count).
#include "TransferFixture.h"
#include "StationTestSupport.h"

#include "foundation/TextChars.h"
#include "handover/InventoryCount.h"
#include "store/MiniDBTexts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace handovertest;

// The tests count K, which starts with 3 pieces in stock out of a total of 5. A saved count
// replaces the field "cnt" and adds a history line whose "stock" item reads count / total. Results
// are read through reopened(), which shows the file, and through db, which shows the memory of the
// running client; a refused count must leave both alone.
class InventoryTest : public TransferFixture
{
};

TEST_F(InventoryTest, FourOfFiveStoresTheCountAndAnInventoryLineWithTheRemark)
{
    // Both texts carry outer blanks, which must reach neither the stored count nor the remark.
    EXPECT_EQ(SaveInventoryCount(K, " 4 ", "  Inventur 2025  "), TInventoryResult::Saved);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "4") << "saved to the file";
    const auto items = lastHistoryItems();
    EXPECT_EQ(items.at("a"), "Inv");
    EXPECT_EQ(items.at("stock"), "4 / 5");
    EXPECT_EQ(items.at("r"), "Inventur 2025");
    EXPECT_NE(items.at("o").find("i=" + std::to_string(K) + ";"), std::string::npos) << items.at("o");
    EXPECT_TRUE(errors().empty());
    // The save must give back the write access it took, or other stations would stay locked out.
    EXPECT_FALSE(db.hasWriteAccess());
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The flag message tells whether an error box is expected; a negative count is dropped without
// one.
struct NothingWrittenCase {
    const char* name;
    const char* text;
    TInventoryResult result;
    bool message;
};

class InventoryNothingWrittenTest : public InventoryTest, public ::testing::WithParamInterface<NothingWrittenCase>
{
};

TEST_P(InventoryNothingWrittenTest, KeepsTheCountAndTheLog)
{
    const NothingWrittenCase& c = GetParam();
    const std::size_t linesBefore = historyLines(2025).size();
    EXPECT_EQ(SaveInventoryCount(K, c.text, "x"), c.result);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");
    // Memory is checked besides the file, since a count changed only there could be written by a
    // later save.
    EXPECT_EQ(db.getField(K, "cnt"), "3");
    EXPECT_EQ(historyLines(2025).size(), linesBefore);
    if (c.message) {
        ASSERT_EQ(errors().size(), 1u);
        // The message quotes the text without its outer blanks, so the case of two blanks expects
        // an empty pair of quotes.
        EXPECT_EQ(errors().back(), "Die Angabe \"" + std::string(trimBlanks(std::string_view(c.text))) +
                                       "\" ist kein gültiger Wert für die Anzahl.");
    } else {
        EXPECT_TRUE(errors().empty());
    }
}

// "4.5" and "4a" would pass as 4 if reading stopped at the first character that is no digit.
// 99999999999 is above 2147483647, the largest 32-bit signed number.
const NothingWrittenCase kNothingWritten[] = {
    {"Negative", "-1", TInventoryResult::Ignored, false}, {"Letters", "abc", TInventoryResult::Invalid, true},
    {"Fraction", "4.5", TInventoryResult::Invalid, true}, {"DigitsThenLetter", "4a", TInventoryResult::Invalid, true},
    {"Empty", "  ", TInventoryResult::Invalid, true},     {"TooLarge", "99999999999", TInventoryResult::Invalid, true},
};
INSTANTIATE_TEST_SUITE_P(Counts, InventoryNothingWrittenTest, ::testing::ValuesIn(kNothingWritten),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero is the lowest count accepted, right next to the ignored -1, and must not be taken for a
// missing entry.
TEST_F(InventoryTest, ZeroIsAValidCount)
{
    EXPECT_EQ(SaveInventoryCount(K, "0", ""), TInventoryResult::Saved);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "0");
    EXPECT_EQ(lastHistoryItems().at("stock"), "0 / 5");
    EXPECT_EQ(lastHistoryItems().count("r"), 0u) << "no remark item without a remark";
}

TEST_F(InventoryTest, WriteAccessHeldElsewhereShowsTheBlockedMessageAndWritesNothing)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    // Read once bert holds the write access, so whatever his begin may have changed in the file
    // doesn't count as a difference.
    const std::string before = testsupport::readFileBytes(dataFile());
    EXPECT_EQ(SaveInventoryCount(K, "4", ""), TInventoryResult::Refused);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back(), MiniDBText(15)) << "the question closed without Try again: nothing saved";
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_EQ(db.getField(K, "cnt"), "3");
    EXPECT_EQ(bert.send("quit"), "bye");
}

// The other client raises the total to 7 after db was opened with 5. The save has to take up the
// file's state before it writes its line; with the old total it would read "6 / 5".
TEST_F(InventoryTest, CountsAgainstTheFileAnotherWorkstationSavedMeanwhile)
{
    {
        auto other = reopened();
        other->setField(K, "total", "7");
        other->flushCacheAndSaveDB();
    }
    EXPECT_EQ(SaveInventoryCount(K, "6", ""), TInventoryResult::Saved);
    EXPECT_EQ(lastHistoryItems().at("stock"), "6 / 7");
}

} // namespace
