#include "render/DOMUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Elements of given sizes, kept alive for the lines that refer to them.
class WrappedLinesTest : public ::testing::Test
{
protected:
    template <typename T> T* make(float width, float height)
    {
        std::unique_ptr<TDrawElementBasis> element;
        if constexpr (std::is_same_v<T, TWort>)
            element = std::make_unique<TWort>(nullptr, nullptr, "w");
        else
            element = std::make_unique<T>(nullptr, nullptr);
        element->width = width;
        element->height = height;
        m_elements.push_back(std::move(element));
        return static_cast<T*>(m_elements.back().get());
    }

    // Per line the element count and width, "count/width" joined by blanks.
    static std::string shape(const TWrappedLines& lines)
    {
        std::string out;
        for (int i = 0; i < lines.count(); ++i)
            out += (i ? " " : "") + std::to_string(lines.line(i).elements.size()) + "/" +
                   std::to_string(static_cast<int>(lines.line(i).lineWidth));
        return out;
    }

    std::vector<std::unique_ptr<TDrawElementBasis>> m_elements;
    TErrorList m_errors;
};

TEST_F(WrappedLinesTest, BreaksBeforeWhatDoesNotFitAndDropsLeadingBlanks)
{
    TWrappedLines lines(nullptr, 30, &m_errors);
    lines.addTextElement(make<TWhiteSpace>(3, 10)); // dropped: line still empty
    lines.addTextElement(make<TWort>(12, 10));
    lines.addTextElement(make<TWhiteSpace>(3, 10));
    lines.addTextElement(make<TWort>(12, 10));      // 27: fits
    lines.addTextElement(make<TWhiteSpace>(3, 10)); // 30: a blank that still fits stays
    lines.addTextElement(make<TWort>(12, 10));      // next line
    lines.addTextElement(make<TWhiteSpace>(3, 10));
    lines.addTextElement(make<TWort>(50, 10)); // wider than the line: alone, overflowing
    EXPECT_EQ(shape(lines), "4/30 2/15 1/50");
    EXPECT_EQ(lines.line(1).elements[1]->xOffset, 12);
    float width = 0, height = 0;
    lines.measure(width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 30);
}

TEST_F(WrappedLinesTest, ZeroWidthLineTakesTheNextElementAndBlocksAreRefused)
{
    TWrappedLines lines(nullptr, 10, &m_errors);
    lines.addTextElement(make<TBR>(0, 10));
    lines.addTextElement(make<TWort>(40, 10));
    EXPECT_EQ(shape(lines), "2/40");
    TBlockElement block(nullptr, nullptr);
    lines.addTextElement(&block);
    ASSERT_EQ(m_errors.count(), 1);
    EXPECT_EQ(m_errors.line(0), "in TWrappedLines.addTextElement() ist kein TBlockElement erlaubt");
}

TEST_F(WrappedLinesTest, LineHeightFactorExceptOnTheLastLineAndBottomAlignment)
{
    TWrappedLines lines(nullptr, 20, &m_errors);
    TWort* a = make<TWort>(15, 12);
    a->style.lineHeight = 1.5F;
    TWort* b = make<TWort>(15, 12);
    b->style.lineHeight = 1.5F;
    TImg* picture = make<TImg>(4, 30);
    lines.addTextElement(a);
    lines.addTextElement(b);
    lines.addTextElement(picture);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.line(0).lineHeight(false), 18);
    float width = 0, height = 0;
    lines.measure(width, height);
    EXPECT_EQ(height, 18 + 30); // the last line uses its tallest element, the picture
    lines.alignLineBottoms();
    EXPECT_EQ(b->yOffset, 18);
    EXPECT_EQ(picture->yOffset, 0);
}

// Where a long word may break: after a whole character, its marks and what a joiner binds to it.
TEST(WordCharacters, EndAfterTheMarksAndJoinedSequences)
{
    struct Case {
        std::string text;
        std::size_t end;
    };
    const Case cases[] = {
        {"ab", 1},
        {"ßb", 2},                           // one sequence of two bytes
        {"e\u0301b", 3},                     // e with a combining acute
        {"\u270C\uFE0Fb", 6},                // a sign with its variation selector
        {"\U0001F469\u200D\U0001F4BBb", 11}, // two pictures bound by a joiner
        {"\xFF_", 1},                        // a byte that starts no sequence
        {"\xC3", 1},                         // a sequence cut off by the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWort::characterEnd(c.text, 0), c.end) << c.text;
    EXPECT_EQ(TWort::characterEnd("ab", 2), 2u);
}

} // namespace
