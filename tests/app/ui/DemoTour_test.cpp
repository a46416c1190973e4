// The demo tour over the program's real main window and pages, started from its menu as a user starts it: the page
// and the framed control of every step, the language switch, a second start, the panel's placement and a missing
// tour language file.
#include "store/ItemKinds.h"
#include "tests/app/ui/RunningProgram.h"
#include "support/TestPaths.h"

#include "app/Subsystems.h"
#include "foundation/CacheUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngFile.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "frames/FrameCylsUnit.h"
#include "frames/FrameDoors2Unit.h"
#include "frames/FrameKeysUnit.h"
#include "frames/FramePersonsUnit.h"
#include "shell/FileSections.h"
#include "shell/InstallSetup.h"
#include "shell/MainCommands.h"
#include "shell/MakeSetup.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/DemoTour.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"
#include "shell/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

namespace
{

namespace fs = std::filesystem;

// The information frame records its texts instead of showing them.
class TRecordedInfoFrame : public IInfoFrame
{
public:
    explicit TRecordedInfoFrame(std::vector<std::string>& texts) : m_texts(texts) {}
    void ShowInfoFrame(const std::string& text) override { m_texts.push_back(text); }

private:
    std::vector<std::string>& m_texts;
};

class DemoTourTest : public RunningProgram
{
protected:
    // Starts the program on a new client, logs in, adds one record to each page the tour visits and runs body
    // where the message loop would run. The demo-state notice is recorded instead of shown in its window frame.
    void runLoggedIn(const std::function<void(TClavoraForm&)>& body)
    {
        runProgram([this, &body](TClavoraForm& form) {
            logIn(form);
            EXPECT_TRUE(shellSession().LoggedIn);
            addRecords();
            TRecordedInfoFrame recorded(notices);
            TScopedService<IInfoFrame> installed(&recorded);
            body(form);
        });
    }

    static void addRecords()
    {
        ASSERT_TRUE(MainDB && MainDB->isOpen());
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            TUpdateBracket update(*MainDB);
            for (const auto& [kind, name] :
                 {std::pair{kKindKey, "203"}, std::pair{kKindPerson, "Berger, Anna"},
                  std::pair{kKindDoor, "Verwaltung Büro 1"}, std::pair{kKindCylinder, "Z 1"}}) {
                const std::int32_t id = MainDB->newRecord(kind);
                MainDB->setField(id, "n", name);
                MainDB->updateListText(id);
            }
        }
        RefreshAllViews(false);
    }

    // The German and English texts of the shipped tour language file.
    static std::string shippedText(int n, TLngId language)
    {
        TLngEnvironment environment;
        EXPECT_NE(environment.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/" + kDemoTourLngRelative, false),
                  nullptr);
        environment.setCurrentLanguage(language);
        std::string text = environment.numberedText(n).Text;
        (void)replaceLngLineBreaks(text, "\n");
        return text;
    }

    // The top of the text panel in the page area for its placement mode.
    static int expectedPanelTop(TClavoraForm& form, int mode, int panelHeight)
    {
        const int top = form.PageControl()->geometry().top();
        const QRect content = frameSwitcher().bounds();
        const int height = content.top() + content.height() - top;
        const int offsets[] = {(height / 2 - panelHeight) / 2, (height - panelHeight) / 2,
                               height / 2 + (height / 2 - panelHeight) / 2};
        return top + std::max(offsets[mode], 0);
    }

    static QCheckBox* showAllDoors(TClavoraForm& form)
    {
        QWidget* page = form.pageWidget(pgPersons);
        if (!page)
            return nullptr;
        auto* check = page->findChild<QCheckBox*>(QStringLiteral("ShowAllDoorsCheck"));
        if (!check) {
            // A key-holders page without its doors list yet gets a stand-in box of that name.
            check = new QCheckBox(page);
            check->setObjectName(QStringLiteral("ShowAllDoorsCheck"));
        }
        return check;
    }

    void writeTourLanguage(const std::string& text) const
    {
        write("prog/" + std::string(kDemoTourLngRelative), "\xEF\xBB\xBF" + text);
    }

    std::vector<std::string> notices;
};

// What each step shows: the page, the framed control (with the control that gives the frame's lower-right corner)
// and the panel's placement. "stays" keeps the frame of the step before.
struct TStepCase {
    int step;
    int page;
    const char* target;
    const char* second;
    bool framed;
    int mode;
};
constexpr TStepCase kStepCases[] = {
    {1, pgKeys, nullptr, nullptr, false, 2},
    {2, pgKeys, "ListingFrame", nullptr, true, 2},
    {3, pgKeys, "EdPanel", nullptr, true, 2},
    {4, pgKeys, "BtnPanel", nullptr, true, 2},
    {5, pgKeys, "TransferBtn", nullptr, true, 2},
    {6, pgPersons, "ListingFrame", "EdPanel", true, 2},
    {7, pgPersons, "KeysTitelPanel", "KeyGrid", true, 0},
    {8, pgPersons, "ZugangPageControl", nullptr, true, 0},
    {9, pgPersons, "ZugangPageControl", nullptr, true, 0},
    {10, pgDoors, nullptr, nullptr, false, 2},
    {11, pgCylinders, "LinkPageControl", nullptr, true, 0},
    {12, pgKeys, nullptr, nullptr, false, 1},
    {13, pgKeys, nullptr, nullptr, false, 1},
};

QWidget* pageControl(TClavoraForm& form, int page, const char* name)
{
    QWidget* frame = form.pageWidget(page);
    if (!frame || !name)
        return nullptr;
    if (auto* own = frame->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
        return own;
    return frame->findChild<QWidget*>(QString::fromLatin1(name));
}

TEST_F(DemoTourTest, EveryStepShowsItsPageAndFramesItsControl)
{
    runLoggedIn([this](TClavoraForm& form) {
        pageCallbacks().createPageFrame(pgPersons);
        QCheckBox* doors = showAllDoors(form);
        ASSERT_NE(doors, nullptr);
        ASSERT_FALSE(doors->isChecked());
        MainDB->setLoadState(5); // the demo state the demo data leave behind

        menu(form, "DemoTour1");
        TDemoTour* tour = demoTour();
        ASSERT_NE(tour, nullptr);
        ASSERT_TRUE(errors().empty()) << errors().front();
        QWidget* client = form.clientArea();
        ASSERT_TRUE(tour->textPanel()->isVisible());
        EXPECT_EQ(tour->text().toStdString(), shippedText(1, lngGerman));
        EXPECT_EQ(tour->nextButton()->text(), QStringLiteral("Weiter"));
        EXPECT_EQ(tour->endButton()->text(), QStringLiteral("Tour beenden"));
        EXPECT_TRUE(tour->nextButton()->isEnabled());
        EXPECT_TRUE(tour->frameBar(0)->isHidden());
        EXPECT_EQ(tour->placement(), 2);

        for (const TStepCase& c : kStepCases) {
            SCOPED_TRACE(c.step);
            tour->nextButton()->click();
            EXPECT_EQ(tour->step(), c.step + 1);
            EXPECT_EQ(form.currentPage(), c.page);
            EXPECT_EQ(tour->text().toStdString(), shippedText(c.step + 1, lngGerman));
            EXPECT_EQ(tour->placement(), c.mode);
            const QFrame* panel = tour->textPanel();
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->y(), expectedPanelTop(form, c.mode, panel->height()));
            EXPECT_EQ(panel->x(), (client->width() - panel->width()) / 2);
            ASSERT_EQ(tour->frameBar(0)->isVisible(), c.framed);
            if (!c.framed)
                continue;
            QWidget* target = pageControl(form, c.page, c.target);
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(tour->target(), target);
            QWidget* corner = c.second ? pageControl(form, c.page, c.second) : target;
            ASSERT_NE(corner, nullptr);
            QPoint topLeft = target->mapTo(client, QPoint(0, 0));
            if (qobject_cast<QTabWidget*>(target))
                topLeft.ry() -= 20;
            const QPoint bottomRight = corner->mapTo(client, QPoint(corner->width(), corner->height()));
            const int width = bottomRight.x() - topLeft.x() + 24;
            const int height = bottomRight.y() - topLeft.y() + 24;
            EXPECT_EQ(tour->frameBar(0)->geometry(), QRect(topLeft.x() - 12, topLeft.y() - 12, width, 12));
            EXPECT_EQ(tour->frameBar(1)->geometry(), QRect(topLeft.x() - 12, topLeft.y() - 12, 12, height));
            EXPECT_EQ(tour->frameBar(2)->geometry(), QRect(bottomRight.x(), topLeft.y() - 12, 12, height));
            EXPECT_EQ(tour->frameBar(3)->geometry(), QRect(topLeft.x() - 12, bottomRight.y(), width, 12));
            if (c.step == 8 || c.step == 9) {
                EXPECT_TRUE(doors->isChecked());
            }
        }
        // The last text stays with only "Tour beenden" to press; the tour itself has ended and put the doors box
        // back, and the demo state was told once.
        EXPECT_FALSE(tour->nextButton()->isEnabled());
        EXPECT_TRUE(tour->endButton()->isDefault());
        EXPECT_FALSE(doors->isChecked());
        EXPECT_EQ(notices, std::vector<std::string>{MainDB->getLoadErrorText()});
        tour->endButton()->click();
        EXPECT_TRUE(tour->textPanel()->isHidden());
        EXPECT_EQ(notices.size(), 1u);

        // A second start runs from the first step with the same panel; the notice is not shown again.
        QFrame* panel = tour->textPanel();
        menu(form, "DemoTourStart1");
        EXPECT_EQ(demoTour(), tour);
        EXPECT_EQ(tour->textPanel(), panel);
        EXPECT_EQ(tour->step(), 1);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(tour->nextButton()->isEnabled());
        EXPECT_EQ(tour->text().toStdString(), shippedText(1, lngGerman));
        tour->endButton()->click();
        EXPECT_TRUE(panel->isHidden());
        EXPECT_EQ(notices.size(), 1u);
    });
}

// On a client of its own (keys and key holders there, so no demo data are made and saving goes on) the tour says
// nothing of demo data: the keys page and the last step have texts of their own, in either language.
TEST_F(DemoTourTest, OnARealClientTheTourTellsOfNoDemoData)
{
    for (const TLngId language : {lngGerman, lngEnglish}) {
        SCOPED_TRACE(int(language));
        runLoggedIn([language](TClavoraForm& form) {
            ASSERT_TRUE(form.SwitchProgramLanguage(language));
            menu(form, "DemoTour1");
            TDemoTour* tour = demoTour();
            ASSERT_NE(tour, nullptr);
            tour->nextButton()->click();
            EXPECT_EQ(MainDB->loadState(), 0);
            EXPECT_EQ(tour->text().toStdString(), shippedText(15, language));
            while (tour->nextButton()->isEnabled())
                tour->nextButton()->click();
            EXPECT_EQ(tour->text().toStdString(), shippedText(16, language));
            for (const int n : {15, 16}) {
                const std::string text = shippedText(n, language);
                EXPECT_FALSE(text.empty());
                EXPECT_EQ(text.find("Demo-Daten"), std::string::npos) << text;
                EXPECT_EQ(text.find("demo data"), std::string::npos) << text;
            }
            tour->endButton()->click();
        });
    }
}

// Ending the tour while step 8 has switched the doors box on puts it back; a box the user had switched on stays on.
TEST_F(DemoTourTest, EndingTheTourRestoresTheDoorsBox)
{
    runLoggedIn([this](TClavoraForm& form) {
        pageCallbacks().createPageFrame(pgPersons);
        QCheckBox* doors = showAllDoors(form);
        ASSERT_NE(doors, nullptr);
        for (const bool before : {false, true}) {
            SCOPED_TRACE(before);
            doors->setChecked(before);
            menu(form, "DemoTour1");
            TDemoTour* tour = demoTour();
            ASSERT_NE(tour, nullptr);
            while (tour->step() <= 8)
                tour->nextButton()->click();
            EXPECT_TRUE(doors->isChecked());
            menu(form, "Logout1"); // the logout ends a running tour
            EXPECT_TRUE(tour->textPanel()->isHidden());
            EXPECT_TRUE(tour->frameBar(0)->isHidden());
            EXPECT_EQ(doors->isChecked(), before);
            auto* login = LoginFrameOf(form);
            login->LoginOkBtn->click();
            ASSERT_TRUE(shellSession().LoggedIn);
        }
        // A tour started again after step 8 without ending still puts back the state from before.
        doors->setChecked(false);
        for (int run = 0; run < 2; ++run) {
            menu(form, "DemoTour1");
            while (demoTour()->step() <= 8)
                demoTour()->nextButton()->click();
        }
        demoTour()->endButton()->click();
        EXPECT_FALSE(doors->isChecked());

        // A tour ended before step 8 leaves the box as the user set it.
        menu(form, "DemoTour1");
        doors->setChecked(true);
        demoTour()->endButton()->click();
        EXPECT_TRUE(doors->isChecked());
        EXPECT_TRUE(notices.empty()); // the client is not in the demo state
    });
}

// The tour shows the cylinders page, whose tab is hidden at first, and hides that tab again at its end; the tabs the
// user opened stay. With the users', cylinders' and cabinets' tabs open the help tab is still in the row.
TEST_F(DemoTourTest, EndingTheTourHidesTheTabsItOpenedAndTheHelpTabStaysInTheRow)
{
    runLoggedIn([this](TClavoraForm& form) {
        form.resize(1080, 700);
        const QTabBar* tabs = form.PageControl()->tabBar();
        for (const int page : {pgUsers, pgCabinets})
            pageCallbacks().showPage(page, true);
        ASSERT_FALSE(form.tabVisible(pgCylinders));
        menu(form, "DemoTour1");
        TDemoTour* tour = demoTour();
        ASSERT_NE(tour, nullptr);
        while (!form.tabVisible(pgCylinders) && tour->nextButton()->isEnabled())
            tour->nextButton()->click();
        ASSERT_TRUE(form.tabVisible(pgCylinders));
        QApplication::processEvents();
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(pgHelp)))
            << tabs->tabRect(pgHelp).right() << " beyond " << tabs->width();
        while (tour->nextButton()->isEnabled())
            tour->nextButton()->click();
        tour->endButton()->click();
        EXPECT_FALSE(form.tabVisible(pgCylinders));
        EXPECT_TRUE(form.tabVisible(pgUsers));
        EXPECT_TRUE(form.tabVisible(pgCabinets));
    });
}

TEST_F(DemoTourTest, ALanguageSwitchShowsTheCurrentStepAgainInTheNewLanguage)
{
    runLoggedIn([](TClavoraForm& form) {
        menu(form, "DemoTour1");
        TDemoTour* tour = demoTour();
        ASSERT_NE(tour, nullptr);
        while (tour->step() <= 5)
            tour->nextButton()->click();
        ASSERT_EQ(tour->text().toStdString(), shippedText(6, lngGerman));
        QWidget* issue = tour->target();
        ASSERT_TRUE(form.SwitchProgramLanguage(lngEnglish));
        EXPECT_EQ(tour->step(), 6);
        EXPECT_EQ(tour->text().toStdString(), shippedText(6, lngEnglish));
        EXPECT_NE(tour->text().toStdString(), shippedText(6, lngGerman));
        EXPECT_EQ(tour->nextButton()->text(), QStringLiteral("Next"));
        EXPECT_EQ(tour->target(), issue);
        EXPECT_EQ(form.currentPage(), pgKeys);
        tour->nextButton()->click();
        EXPECT_EQ(tour->text().toStdString(), shippedText(7, lngEnglish));

        // A hidden panel is not shown again by a switch.
        tour->endButton()->click();
        ASSERT_TRUE(form.SwitchProgramLanguage(lngGerman));
        EXPECT_TRUE(tour->textPanel()->isHidden());
        EXPECT_EQ(tour->step(), 7);
    });
}

// The panel goes into its half of the page area and follows the window's size; in the upper half a panel taller
// than the half starts at the top of the area.
TEST_F(DemoTourTest, ThePanelSitsInItsPartOfThePageArea)
{
    std::string tall;
    for (int line = 1; line <= 16; ++line)
        tall += (line > 1 ? "#13#" : "") + std::string("Zeile ") + std::to_string(line);
    writeTourLanguage("// ID=1\r\nDE=Start\r\n\r\n// ID=8\r\nDE=" + tall + "\r\n\r\n// ID=9\r\nDE=Kurz\r\n");
    runLoggedIn([](TClavoraForm& form) {
        form.resize(1000, 760);
        menu(form, "DemoTour1");
        TDemoTour* tour = demoTour();
        ASSERT_NE(tour, nullptr);
        while (tour->step() <= 7)
            tour->nextButton()->click();
        const QFrame* panel = tour->textPanel();
        ASSERT_EQ(tour->placement(), 0);
        EXPECT_EQ(tour->textLines().size(), 16u);
        EXPECT_EQ(panel->height(), 16 * 24 + TDemoTour::kButtonHeight + 60);
        EXPECT_EQ(tour->nextButton()->y(), 16 * 24 + 40);
        const int areaTop = form.PageControl()->geometry().top();
        const QRect content = frameSwitcher().bounds();
        ASSERT_GT(panel->height(), (content.top() + content.height() - areaTop) / 2);
        EXPECT_EQ(panel->y(), areaTop);

        tour->nextButton()->click(); // a short text in the upper half
        EXPECT_EQ(tour->textLines().size(), 1u);
        EXPECT_EQ(panel->y(), expectedPanelTop(form, 0, panel->height()));
        EXPECT_GT(panel->y(), areaTop);

        // Steps without a text show an empty panel and still run.
        tour->nextButton()->click();
        EXPECT_EQ(tour->step(), 10);
        EXPECT_EQ(tour->text(), QString());
        EXPECT_TRUE(panel->isVisible());

        form.resize(1200, 900);
        EXPECT_EQ(panel->x(), (form.clientArea()->width() - panel->width()) / 2);
        EXPECT_EQ(panel->y(), expectedPanelTop(form, 0, panel->height()));
    });
}

// Where the tour's language file comes from: beside the program or from the bundle's system files; without either
// the error names the path looked for and no tour starts.
struct TSourceCase {
    const char* name;
    bool onDisk;
    bool inBundle;
    const char* firstText; // empty: the tour does not start
};
class DemoTourSourceTest : public DemoTourTest, public testing::WithParamInterface<TSourceCase>
{
};

TEST_P(DemoTourSourceTest, TheTourLanguageComesFromTheBundleOrTheProgramFolder)
{
    const TSourceCase& c = GetParam();
    const std::string onDisk = programFolder + kDemoTourLngRelative;
    if (c.onDisk)
        writeTourLanguage("// ID=1\r\nDE=Vom Datenträger\r\n");
    else
        fs::remove(onDisk);
    if (c.inBundle) {
        write("bundle/" + std::string(kDemoTourLngRelative), "\xEF\xBB\xBF// ID=1\r\nDE=Aus dem Bündel\r\n");
        const std::string group =
            PackFileList({path("bundle/" + std::string(kDemoTourLngRelative))}, dir("bundle") + "/");
        ASSERT_FALSE(group.empty());
        TGrowingMem buffer;
        ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &buffer));
        ASSERT_TRUE(AddSection(kSectionMiscSysFiles, group, true, &buffer));
        testsupport::writeFileBytes(bundleFileFor(gPgmSet.programFile), std::string(buffer.content()));
    }
    runLoggedIn([&](TClavoraForm& form) {
        resetProgramFileSections(c.inBundle ? bundleFileFor(gPgmSet.programFile) : std::string());
        menu(form, "DemoTour1");
        if (*c.firstText) {
            ASSERT_NE(demoTour(), nullptr);
            EXPECT_EQ(demoTour()->text().toStdString(), c.firstText);
            EXPECT_TRUE(errors().empty());
            return;
        }
        EXPECT_EQ(demoTour(), nullptr);
        ASSERT_EQ(errors().size(), 1u);
        const std::string error = errors().front();
        EXPECT_NE(error.find(CoreText(43)), std::string::npos) << error;
        EXPECT_NE(error.find(onDisk), std::string::npos) << error;
        EXPECT_NE(error.find(lngNumberedTextRec(129).Text.substr(0, 20)), std::string::npos) << error;
        EXPECT_TRUE(form.findChildren<QFrame*>(QStringLiteral("DemoTourPanel")).isEmpty());
        // Once the file is there the tour starts.
        writeTourLanguage("// ID=1\r\nDE=Jetzt da\r\n");
        menu(form, "DemoTour1");
        ASSERT_NE(demoTour(), nullptr);
        EXPECT_EQ(demoTour()->text(), QStringLiteral("Jetzt da"));
    });
}

INSTANTIATE_TEST_SUITE_P(Sources, DemoTourSourceTest,
                         testing::Values(TSourceCase{"Missing", false, false, ""},
                                         TSourceCase{"OnDisk", true, false, "Vom Datenträger"},
                                         TSourceCase{"InBundle", false, true, "Aus dem Bündel"},
                                         TSourceCase{"BundleFirst", true, true, "Aus dem Bündel"}),
                         [](const testing::TestParamInfo<TSourceCase>& info) { return info.param.name; });

} // namespace
