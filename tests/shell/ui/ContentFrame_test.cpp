// Content frames: sizes, placement on a content form, stacking, and the page switcher.
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/ContentFrameUnit.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

// Content frames, content forms and the page switcher are driven as real widgets, and their
// geometry and visibility are read back. A frame applies the smaller of its desired and maximum
// size on each axis. Centring and filling are worked out from the parent's area and must stay
// right after the form is resized. Relayout closes the vertical gaps between child frames and
// panels. The switcher needs a host before it shows a page, and keeps bounds and visibility
// itself, so both carry over to the next page.
TEST(ContentFrame, AppliedSizeIsTheSmallerOfDesiredAndMaximum)
{
    QWidget parent;
    TContentFrame frame(&parent, QSize(300, 200));
    EXPECT_EQ(frame.desiredWidth(), 300);
    EXPECT_EQ(frame.maxWidth(), kUnlimitedSize);
    struct Step {
        QSize desired;
        QSize max;
        QSize applied;
    };
    const Step steps[] = {
        {{300, 200}, {100, 50}, {100, 50}},
        {{300, 200}, {kUnlimitedSize, kUnlimitedSize}, {300, 200}},
        {{400, 100}, {kUnlimitedSize, 150}, {400, 100}},
        {{400, 300}, {kUnlimitedSize, 150}, {400, 150}},
    };
    // One frame runs through all steps, and its size is read only after both setters. Width and
    // height are limited apart: desired 400x300 under an unlimited width and a maximum height of
    // 150 gives 400x150.
    for (const Step& s : steps) {
        frame.SetMaxSize(s.max.width(), s.max.height());
        frame.SetDesiredSize(s.desired.width(), s.desired.height());
        EXPECT_EQ(frame.size(), s.applied) << s.desired.width() << "x" << s.desired.height();
    }
}

TEST(ContentFrame, PlacementFollowsTheFormWhenItIsResized)
{
    TContentForm form;
    form.resize(800, 600);
    form.show();
    auto* none = new TContentFrame(&form, QSize(100, 100));
    auto* centred = new TContentFrame(&form, QSize(200, 100));
    auto* filled = new TContentFrame(&form, QSize(50, 50));
    EXPECT_EQ(none->parentWidget(), form.clientArea());
    none->move(5, 6);
    centred->Centre();
    filled->setPlacement(PlacementFill);
    filled->ApplyPlacement();

    // The first size equals the current one, so placement must already be right without a resize.
    // At 150x80 the centred frame is wider than the form; the negative offset, (150 - 200) / 2 for
    // a client 150 wide, is held at 0.
    for (QSize size : {QSize(800, 600), QSize(1000, 700), QSize(150, 80)}) {
        form.resize(size);
        const QSize client = form.clientArea()->size();
        EXPECT_EQ(none->pos(), QPoint(5, 6));
        EXPECT_EQ(centred->pos(),
                  QPoint(std::max(0, (client.width() - 200) / 2), std::max(0, (client.height() - 100) / 2)));
        EXPECT_EQ(filled->geometry(), QRect(QPoint(0, 0), client));
    }
}

TEST(ContentFrame, CentresInAPlainParentToo)
{
    QWidget parent;
    parent.resize(500, 300);
    TContentFrame frame(&parent, QSize(100, 400));
    frame.Centre();
    // Across, (500 - 100) / 2 = 200; down, (300 - 400) / 2 = -50, which is cut to 0 so that the
    // frame's top stays visible.
    EXPECT_EQ(frame.pos(), QPoint(200, 0));
    EXPECT_EQ(frame.ParentContentForm(), nullptr);
}

TEST(ContentFrame, RelayoutStacksFramesAndPanelsOnlyWhenRecursive)
{
    QWidget parent;
    TContentFrame frame(&parent, QSize(300, 400));
    auto* inner = new TContentFrame(&frame, QSize(300, 40));
    auto* innerPanel = new QFrame(inner);
    innerPanel->setGeometry(0, 30, 10, 15);
    auto* nested = new QFrame(inner);
    nested->setGeometry(0, 90, 10, 5);
    auto* label = new QLabel(QStringLiteral("nicht gestapelt"), &frame);
    label->move(7, 300);
    auto* panel = new QFrame(&frame);
    panel->setGeometry(3, 200, 300, 20);
    inner->move(0, 100);

    frame.Relayout(false);
    EXPECT_EQ(inner->y(), 100);
    EXPECT_EQ(panel->y(), 200);

    frame.Relayout(true);
    EXPECT_EQ(inner->y(), 0);
    EXPECT_EQ(innerPanel->y(), 0);
    EXPECT_EQ(nested->y(), 15);
    // The inner frame is 40 high and now starts at 0, so the panel lands at y 40; its x of 3 is
    // kept, since stacking is vertical only.
    EXPECT_EQ(panel->pos(), QPoint(3, 40));
    EXPECT_EQ(label->pos(), QPoint(7, 300));
}

TEST(ContentFrame, WheelScrollsTheSurroundingAreaByOneLine)
{
    QScrollArea area;
    area.resize(200, 100);
    // Built on the heap without a parent because the scroll area takes ownership in setWidget.
    auto* frame = new TContentFrame(nullptr, QSize(180, 1000));
    area.setWidget(frame);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    bar->setValue(50);
    const int step = bar->singleStep();
    scrollParentByWheel(frame, -120);
    EXPECT_EQ(bar->value(), 50 + step);
    scrollParentByWheel(frame, 120);
    scrollParentByWheel(frame, 120);
    // Two notches up from 50 + step end at 50 - step, so each call moves exactly one step in
    // either direction.
    EXPECT_EQ(bar->value(), 50 - step);
}

TEST(FrameSwitcher, ShowsOnePageAtATimeInTheContentRectangle)
{
    TContentForm form;
    form.resize(800, 600);
    form.show();
    TFrameSwitcher switcher;
    switcher.setHost(&form);
    switcher.SetBounds(10, 40, 700, 500);
    QWidget first;
    QWidget second;

    switcher.ShowFrame(&first);
    EXPECT_EQ(first.parentWidget(), form.clientArea());
    EXPECT_EQ(first.geometry(), QRect(10, 40, 700, 500));
    EXPECT_TRUE(first.isVisible());

    switcher.ShowFrame(&second);
    EXPECT_TRUE(first.isHidden());
    EXPECT_EQ(switcher.current(), &second);
    EXPECT_TRUE(second.isVisible());

    switcher.SetVisible(false);
    EXPECT_TRUE(second.isHidden());
    switcher.SetBounds(0, 0, 300, 200);
    EXPECT_EQ(second.geometry(), QRect(0, 0, 300, 200));
    switcher.ShowFrame(&first); // the stored visibility holds for the next page too
    EXPECT_TRUE(first.isHidden());
    EXPECT_EQ(first.geometry(), QRect(0, 0, 300, 200));
    switcher.SetVisible(true);
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isHidden());
    switcher.setHost(nullptr);
    // The pages live on the stack, so they are taken out of the client area, which must not stay
    // their owner.
    first.setParent(nullptr);
    second.setParent(nullptr);
}
