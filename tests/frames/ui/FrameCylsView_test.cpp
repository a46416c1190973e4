// The cylinders page driven through its widgets: names of the components, showing a cylinder with its stock, the
// pinning display plugged in from outside, editing and saving, and the holdings grid.
#include "frames/ui/FrameCylsView.h"

#include "frames/FramesTestSupport.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/Services.h"
#include "store/KeySystems.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace
{

// The pinning display is a label that records the pin texts it is asked to show.
class TLabelPins : public IPinningDisplay
{
public:
    // Owns neither argument: the label belongs to its parent widget and the list of shown texts to
    // the fixture, so both must outlive this object.
    TLabelPins(QLabel* label, std::vector<std::string>& shown) : m_label(label), m_shown(shown) {}
    void show(const std::string& text) override
    {
        m_shown.push_back(text);
        m_label->setText(QString::fromStdString(text));
    }

private:
    QLabel* m_label;
    std::vector<std::string>& m_shown;
};

// Plugs the label into the page through the same service a real pinning display would use, and
// hands every display it makes the one list of recorded texts.
class TLabelPinsMaker : public IPinningDisplayMaker
{
public:
    explicit TLabelPinsMaker(std::vector<std::string>& shown) : m_shown(shown) {}
    // The callback is ignored, as a label has nothing to report back. The label is a child of the
    // owner, which deletes it, while the display object is held by the returned structure.
    TPinningDisplay make(QWidget* owner, std::function<void()>) override
    {
        auto* label = new QLabel(owner);
        // ComponentsCarryTheirNames looks the display up by this name, so it has to stay the same
        // in both places.
        label->setObjectName(QStringLiteral("PinsFrame"));
        TPinningDisplay display;
        display.widget = label;
        display.pins = std::make_unique<TLabelPins>(label, m_shown);
        return display;
    }

private:
    std::vector<std::string>& m_shown;
};

// The pinning service is a member and so is installed before SetUp builds the page, which can then
// fetch its display from it. TearDown deletes the page while the service, the message pump and the
// database still stand.
class FrameCylsViewTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        installQtMessagePump();
        InstallSearchLikeGoogle();
        LoadKeySystemNames();
        // The formatters come before the rebuild, because the list texts are made with them.
        InstallKindFormatters(*db);
        db->rebuildListTexts();
        page = new TFrameCylsView(&parent);
        page->SetupFrame();
        page->refresh();
        parent.resize(1000, 700);
        page->resize(1000, 700);
        parent.show();
    }
    void TearDown() override
    {
        delete page;
        setMessagePump(nullptr);
        FramesDbTest::TearDown();
    }

    // Looks a widget up by object name and class, so a widget of the right name but another class
    // is also reported as missing. The failure does not stop the test and null is returned.
    template <typename T> T* child(const char* name) const
    {
        T* found = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Picks the line by record id, scrolls to it by making it current, and then clicks the middle
    // of its rectangle in the viewport.
    void clickLine(std::int32_t id)
    {
        QListWidget* list = page->ListingFrame->ListBox;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toLongLong() == id) {
                list->setCurrentRow(i);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        ADD_FAILURE() << "no line for " << id;
    }

    // The order of these members counts: they are destroyed from the bottom up, so the service is
    // withdrawn before the maker goes, and the maker before the list it refers to.
    std::vector<std::string> shownPins;
    TLabelPinsMaker pinsMaker{shownPins};
    TScopedService<IPinningDisplayMaker> pinsInstalled{&pinsMaker};
    QWidget parent;
    TFrameCylsView* page = nullptr;
};

TEST_F(FrameCylsViewTest, ComponentsCarryTheirNames)
{
    for (const char* name :
         {"NewBtn",        "EdBtn",          "SaveBtn",   "PrintBtn",        "ListingFrame",   "NameEd",
          "Name2Ed",       "KeysystemCombo", "PosEd",     "CylLenEd",        "CylTypeEd",      "OFlEd",
          "LockNrEd",      "LockTypCombo",   "CountEd",   "TotalEd",         "RemMemo",        "LockLabel",
          "LenLabel",      "PinsLabel",      "PinsFrame", "LinkPageControl", "LinkDoorsFrame", "LinkGroupsFrame",
          "LinkKeysFrame", "OwnersGrid"})
        EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(page->ListingFrame->ListBox->count(), 2);
    // No cylinder has been clicked yet, and the holdings grid still has one row.
    EXPECT_EQ(child<QTableWidget>("OwnersGrid")->rowCount(), 1);
}

TEST_F(FrameCylsViewTest, ShowEditAndSaveThroughTheWidgets)
{
    {
        // The block closes the write access and the update before the click, so the page shows the
        // cylinder from a finished change.
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(20, "ccnt", "4");
        db->setField(20, "k605", "Q");
    }
    clickLine(20);
    auto* name = child<QLineEdit>("NameEd");
    EXPECT_EQ(name->text(), "Zyl 12");
    EXPECT_EQ(child<QLineEdit>("CountEd")->text(), "4");
    // Only "ccnt" was set, and with nothing handed out the count and the total both show 4.
    EXPECT_EQ(child<QLineEdit>("TotalEd")->text(), "4");
    auto* lockType = child<QComboBox>("LockTypCombo");
    EXPECT_EQ(lockType->currentText(), "Q");
    EXPECT_EQ(lockType->count(), 6);
    EXPECT_FALSE(shownPins.empty()) << "the pinning display shows the cylinder's pinning";

    QTest::mouseClick(child<QToolButton>("EdBtn"), Qt::LeftButton);
    EXPECT_FALSE(name->isReadOnly());
    // While editing, the count stays locked and the stock is changed through the total: the 5
    // typed below ends up in "ccnt".
    EXPECT_TRUE(child<QLineEdit>("CountEd")->isReadOnly());
    name->setText("Zyl 13");
    child<QLineEdit>("TotalEd")->setText("5");
    // findText() gives -1 for an absent entry, which would clear the choice; the check of "k605"
    // after saving would then fail.
    lockType->setCurrentIndex(lockType->findText(QStringLiteral("M")));
    QTest::mouseClick(child<QToolButton>("SaveBtn"), Qt::LeftButton);
    EXPECT_EQ(fieldInFile(20, "n"), "Zyl 13");
    EXPECT_EQ(fieldInFile(20, "ccnt"), "5");
    EXPECT_EQ(fieldInFile(20, "k605"), "M");
    EXPECT_TRUE(name->isReadOnly());
}

// The pieces of a holding grow with the client: 250,000 stand whole in the quantity column sized for its heading.
TEST_F(FrameCylsViewTest, ALargeHeldQuantityStandsWhole)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        // The quantity stands between the equals sign and the bar, and reaches column 1 of the
        // grid as 250000.
        db->setField(20, "own", "E2=250000|2024-01-04");
    }
    clickLine(20);
    // Lets pending layout and resize events run, so that the column has its final width before it
    // is measured.
    QApplication::processEvents();
    const auto* grid = child<QTableWidget>("OwnersGrid");
    ASSERT_EQ(grid->item(0, 1)->text(), QStringLiteral("250000"));
    // Qt's item views keep the style's focus margin plus one pixel free on each side of a text. A
    // style margin of 2 gives 2 * (2 + 1) = 6 pixels, which the cell must offer on top of the
    // text, or the number would be cut short with an ellipsis.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    EXPECT_GE(grid->visualRect(grid->model()->index(0, 1)).width() - margins,
              grid->fontMetrics().horizontalAdvance(QStringLiteral("250000")));
}

} // namespace
