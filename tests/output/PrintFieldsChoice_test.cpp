// The column choice of the handover protocols: the offered list, the stored order and checks, the stored text with
// bit 30 for shown columns, and saving it in the settings record.
#include "tables/FieldTestDatabase.h"

#include "foundation/Base32.h"
#include "output/ItemTableOfAPerson.h"
#include "output/PrintFieldsChoice.h"
#include "store/DataFileUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Makes a caption straight from the number, 9 to "F9", so the checks need no real field names.
std::string numberText(std::int32_t field)
{
    return "F" + std::to_string(field);
}

// Keeps the order of the lines, so one comparison checks both which fields are there and where
// they stand.
std::vector<std::int32_t> numbersOf(const TPrintFieldLines& lines, bool checkedOnly)
{
    std::vector<std::int32_t> numbers;
    for (const TPrintFieldLine& line : lines)
        if (!checkedOnly || line.Checked)
            numbers.push_back(line.Number);
    return numbers;
}

TEST(PrintFieldsChoice, WithoutStoredTextTheOfferedOrderWithFieldsOneToSixChecked)
{
    const TPrintFieldLines lines = LoadFieldLines(ProtocolFieldList(), "", &numberText);
    EXPECT_EQ(numbersOf(lines, false),
              (std::vector<std::int32_t>{1, 9, 2, 13, 3, 4, 5, 6, 7, 8, 14, 15, 16, 12, 10, 11, 17}));
    EXPECT_EQ(numbersOf(lines, true), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(lines[1].Text, "F9");

    std::vector<std::int32_t> numbers;
    const std::string text = FieldLinesText(lines, &numbers, false);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    // Bit 30 is 32 to the sixth power: field 1 with the bit is written "1000001", the hidden field
    // 9 stays "9". Two such seven-digit numbers, the 9 and two semicolons make the 17 characters
    // compared.
    EXPECT_EQ(text.substr(0, 17), "1000001;9;1000002") << "bit 30 is the seventh base-32 digit";
    // The vector still holds six numbers from the call before; 17 rather than 23 shows that they
    // are replaced, not added to.
    FieldLinesText(lines, &numbers, true);
    EXPECT_EQ(numbers.size(), 17U);
}

TEST(PrintFieldsChoice, TheStoredOrderComesFirstAndUnknownNumbersAreSkipped)
{
    // 11 shown, 40 unknown, 2 hidden, 1 shown, 11 again (ignored), garbage.
    const std::string stored = intToBase32(11 | kProtocolFieldShown) + ";" + intToBase32(40 | kProtocolFieldShown) +
                               ";2;" + intToBase32(1 | kProtocolFieldShown) + ";B;??";
    // B is 11 in base 32, this time without the shown bit. The first mention wins, so 11 stays
    // checked in first place.
    const TPrintFieldLines lines = LoadFieldLines(ProtocolFieldList(), stored, &numberText);
    ASSERT_EQ(lines.size(), 17U);
    EXPECT_EQ(numbersOf(lines, false).at(0), 11);
    EXPECT_EQ(numbersOf(lines, false).at(1), 2);
    EXPECT_EQ(numbersOf(lines, false).at(2), 1);
    // 1 and 2 are already placed, so the first field left over from the offered 1, 9, 2, 13 is 9.
    EXPECT_EQ(numbersOf(lines, false).at(3), 9) << "the rest keeps the offered order";
    // Fields 3 to 6 are appended unchecked here: the default checks apply to an empty text, not to
    // fields that a stored text leaves out.
    EXPECT_EQ(numbersOf(lines, true), (std::vector<std::int32_t>{11, 1})) << "only stored checks count";

    // The text reads back to the same lines.
    const std::string text = FieldLinesText(lines, nullptr, true);
    const TPrintFieldLines again = LoadFieldLines(ProtocolFieldList(), text, &numberText);
    EXPECT_EQ(numbersOf(again, false), numbersOf(lines, false));
    EXPECT_EQ(numbersOf(again, true), numbersOf(lines, true));
    EXPECT_EQ(ProtocolColumnsOfText(text, true), (std::vector<std::int32_t>{11, 1}));
}

class ProtocolFieldsSetting : public FieldTestDatabase
{
};

TEST_F(ProtocolFieldsSetting, AnEmptySettingGivesOneToSixAndSavingStoresIt)
{
    EXPECT_EQ(numbersOf(HandoverProtocolFieldLines(), true), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(HandoverProtocolFieldLines()[0].Text, "Schlüssel");

    const std::string text = intToBase32(7 | kProtocolFieldShown) + ";" + intToBase32(1 | kProtocolFieldShown);
    ASSERT_TRUE(SaveHandoverProtocolFields(text));
    EXPECT_EQ(PrtFieldsLendCtrl(), text);
    // 7 comes before 1 as in the saved text, although the offered order starts with 1.
    EXPECT_EQ(numbersOf(HandoverProtocolFieldLines(), true), (std::vector<std::int32_t>{7, 1}));
}

} // namespace
