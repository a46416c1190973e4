// The proportional layout of frames and the word-wrapped text area.
#include "shell/ui/FramesSizingUnit.h"
#include "shell/ui/WordWrapUnit.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(ProportionalLayout, ControlsStretchByTheirShareAndFollowTheirAnchors)
{
    QWidget frame;
    frame.resize(400, 300);
    auto* list = new QWidget(&frame);
    list->setGeometry(10, 10, 200, 100);
    auto* memo = new QWidget(&frame);
    memo->setGeometry(10, 120, 200, 50); // 10 below the list
    auto* side = new QWidget(&frame);
    side->setGeometry(215, 10, 80, 20); // 5 right of the list

    FrameSizingRec rec;
    rec.RefWidth = 400;
    rec.RefHeight = 300;
    // The memo is added before the list it depends on: the list is laid out first all the same.
    ComponentSizingRec* memoEntry = FindOrAddComponentSizing(rec, memo);
    SizingAnchorBottom(memoEntry, list);
    memoEntry->WidthPercent = 100;
    ComponentSizingRec* listEntry = FindOrAddComponentSizing(rec, list);
    listEntry->WidthPercent = 50;
    listEntry->HeightPercent = 25;
    SizingAnchorRight(FindOrAddComponentSizing(rec, side), list);
    EXPECT_EQ(FindOrAddComponentSizing(rec, list), listEntry);
    EXPECT_EQ(FindOrAddComponentSizing(rec, nullptr), nullptr);
    EXPECT_EQ(memoEntry->BelowGap, 10);

    ResizeByPercent(rec, 600, 340);
    EXPECT_EQ(rec.DeltaWidth, 200);
    EXPECT_EQ(list->size(), QSize(300, 110));
    EXPECT_EQ(memo->geometry(), QRect(10, 130, 400, 50));
    EXPECT_EQ(side->pos(), QPoint(315, 10));

    ResizeByPercent(rec, 397, 300); // shrinking truncates toward zero: -3 * 50 / 100 = -1
    EXPECT_EQ(list->width(), 199);

    // At the reference size nothing moves.
    list->resize(1, 1);
    ResizeByPercent(rec, 400, 300);
    EXPECT_EQ(list->size(), QSize(1, 1));
}

TEST(TextArea, WrapsWordsIntoLabelsAndKeepsACursor)
{
    QWidget parent;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int wordWidth = metrics.horizontalAdvance(QStringLiteral("Schlüssel"));
    const int twoWords = wordWidth + metrics.horizontalAdvance(QStringLiteral(" Schlüssel"));
    TTextArea area;
    area.Init(&parent, font, 10, 20, twoWords);
    EXPECT_EQ(area.lineStep(), area.lineHeight() + area.lineHeight() / 4);

    area.AddWrapped("Schlüssel Schlüssel Schlüssel");
    std::vector<QLabel*> labels = area.labels();
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Schlüssel Schlüssel"));
    EXPECT_EQ(labels[0]->pos(), QPoint(10, 20));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Schlüssel"));
    EXPECT_EQ(labels[1]->pos(), QPoint(10, 20 + area.lineStep()));
    EXPECT_EQ(area.cursorX(), 10 + wordWidth);
    EXPECT_EQ(area.maxX(), 10 + metrics.horizontalAdvance(QStringLiteral("Schlüssel Schlüssel")));

    // A first empty line: the next line starts as a new paragraph.
    area.Clear();
    EXPECT_TRUE(area.labels().empty());
    EXPECT_EQ(area.cursorY(), 20);
    area.AddText("\r\nzweite Zeile");
    labels = area.labels();
    ASSERT_EQ(labels.size(), 1U);
    EXPECT_EQ(labels[0]->pos(), QPoint(10, 20 + area.lineStep()));

    area.AddLabel(std::string(60, 'W'), true); // too wide for the rest of the line
    EXPECT_EQ(area.lastLabel()->pos(), QPoint(10, 20 + 2 * area.lineStep()));
    area.AddLabel("OK", false);
    area.AlignLastRight(5);
    EXPECT_EQ(area.lastLabel()->x(), twoWords - area.lastWidth() - 5);

    const int y = area.cursorY();
    area.NewParagraphGap();
    EXPECT_EQ(area.cursorY(), y + 2 * area.lineStep());
    EXPECT_EQ(area.cursorX(), 10);
    area.AddSpaces(3);
    EXPECT_EQ(area.cursorX(), 10 + 3 * metrics.horizontalAdvance(QLatin1Char(' ')));
}
