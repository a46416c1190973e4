// The real program switched to English: every caption the user can reach (the main window on every page, its
// menus, and the windows the main menu opens) is looked up in the shipped language files. A text found only in
// the German column, never as an English text, is a German leftover: a caption whose translation exists but was
// not applied, or a German text without its English entry.
#include "tests/app/ui/RunningProgram.h"
#include "tests/app/ui/MenuItems.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngFile.h"
#include "foundation/LngUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/LngCaptions.h"
#include "handover/BasketTableUnit.h"
#include "handover/DemoData.h"
#include "handover/ui/FrameLimitsUnit.h"
#include "handover/ui/FrameTransferUnit.h"
#include "handover/ui/BasketWinUnit.h"
#include "output/PrintSettingsUnit.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "shell/UnitCV100Win.h"
#include "frames/FrameKeysUnit.h"
#include "frames/ui/FrameKeysView.h"
#include "shell/DesktopServices.h"
#include "shell/ShellPages.h"
#include "tables/TableUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/MainMenus.h"
#include "tables/ui/StringGrid.h"
#include "tables/ui/TableGridUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The comparable form of a caption: line-break marks as breaks, accelerator marks and cut characters (blanks,
// dots, colons) off.
std::string comparable(std::string text)
{
    for (std::size_t at; (at = text.find("#13#")) != std::string::npos;)
        text.replace(at, 4, "\n");
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != ' ') {
            if (text[i + 1] == '&')
                plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    std::string prefix, core, suffix;
    splitLngText(plain, prefix, core, suffix);
    return core;
}

// The texts of one language in the shipped language files that no file holds in the other language.
class OnlyTexts
{
public:
    explicit OnlyTexts(TLngId language = lngGerman, TLngId other = lngEnglish)
    {
        TLngEnvironment env;
        const fs::path folder = fs::path(CLAVORA_SOURCE_DIR) / "data" / "System" / "Languages";
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".lng") {
                EXPECT_NE(env.loadFile(entry.path().string(), false), nullptr) << entry.path();
            }
        }
        std::set<std::string> others;
        for (int f = 0; f < env.fileCount(); ++f)
            for (int g = 0; g < env.file(f)->groupCount(); ++g) {
                const TTranslationsGroup* group = env.file(f)->group(g);
                if (const TLngPhrase* own = group->phraseOf(language))
                    m_only.insert(comparable(own->text()));
                if (const TLngPhrase* theirs = group->phraseOf(other))
                    others.insert(comparable(theirs->text()));
            }
        for (const std::string& text : others)
            m_only.erase(text);
        m_only.erase("");
        m_others = std::move(others);
    }

    // A caption of the other language's column, or one of its lines.
    bool inOtherColumn(const std::string& caption) const { return m_others.count(comparable(caption)) > 0; }

    // The caption itself and each of its lines.
    bool holds(const std::string& caption) const
    {
        std::string text = caption;
        if (const std::size_t tab = text.find('\t'); tab != std::string::npos)
            text.erase(tab); // a menu item's shortcut
        if (m_only.count(comparable(text)))
            return true;
        for (const QString& line : QString::fromStdString(text).split(QRegularExpression("[\r\n]")))
            if (m_only.count(comparable(line.toStdString())))
                return true;
        return false;
    }

private:
    std::set<std::string> m_only;
    std::set<std::string> m_others;
};

// Every caption of a window the user sees: its title, the texts of its visible controls, tab captions, menu
// items, grid headings and hints. A page of the main window that is not in front counts with the controls it
// shows once it is.
void collectCaptions(QWidget* window, const std::function<void(const std::string& where, const QString& text)>& note)
{
    const auto name = [](const QObject* object) {
        return std::string(object->metaObject()->className()) + " " + object->objectName().toStdString();
    };
    const std::string windowName = name(window);
    if (window->isWindow())
        note(windowName + " (title)", window->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.push_back(window);
    for (QWidget* w : widgets) {
        if (!(w == window || w->isVisibleTo(window)) && !qobject_cast<QMenu*>(w))
            continue;
        const std::string where = windowName + " / " + name(w);
        if (!isUserTextControl(w))
            note(where + " (hint)", w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w))
            note(where, label->textFormat() == Qt::PlainText
                            ? label->text()
                            : QString(label->text()).remove(QRegularExpression("<[^>]*>")));
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            note(where, button->text());
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            note(where, box->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    note(where + " (tab)", tabs->tabText(i));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w))
            note(where + " (placeholder)", edit->placeholderText());
        else if (auto* grid = dynamic_cast<TTableGrid*>(w)) {
            if (const TTable* table = grid->table(); table && table->count() > 0 && table->row(0)->Kind == kRowHeading)
                for (int c = 0; c < grid->ColCount(); ++c)
                    note(where + " (heading)", QString::fromStdString(table->row(0)->GetCellText(c)));
        } else if (auto* strings = dynamic_cast<TStringGrid*>(w)) {
            if (const QAbstractItemModel* model = strings->model(); model && model->rowCount() > 0)
                for (int c = 0; c < model->columnCount(); ++c)
                    note(where + " (heading)", model->data(model->index(0, c)).toString());
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (const QAbstractItemModel* model = header->model(); model && !header->isHidden())
                for (int s = 0; s < header->count(); ++s)
                    note(where + " (heading)", model->headerData(s, header->orientation()).toString());
        }
        for (QAction* action : w->actions())
            if (action->isVisible() && !action->isSeparator())
                note(where + " (item " + action->objectName().toStdString() + ")", action->text());
    }
}

// Menu items that open no window of their own, or that leave the client, end the program, change data or the
// window's arrangement (the languages are left out too); every other item of the main menu is opened.
// clang-format off
const std::set<std::string> kNoWindowItems = {
    "FileClosePgm", "Logout1", "InstallPgmMenu", "New1", "NewBunch1", "Ed1", "Dup1", "Save1", "Mem1", "Refresh1",
    "SpecialSwapDeptNr1", "SmallWinSize1", "OptWinSize1", "WinForeground1", "DemoTour1", "DemoTourStart1",
    "DeadlineCheckToAutostart1", "ViewBuildings1", "ViewCylinders1", "ViewGroups1", "ViewDoors1", "ViewCabinets1",
    "ViewTransfer1", "ViewLimits1", "ViewHistory1", "ViewUsers1"};
// clang-format on

class EnglishCaptionsTest : public RunningProgram
{
protected:
    void TearDown() override
    {
        FreeBasketForm();
        FreeBasketTable();
        RunningProgram::TearDown();
    }

    void check(QWidget* window)
    {
        collectCaptions(window, [this](const std::string& where, const QString& text) {
            const std::string caption = text.toStdString();
            if (!caption.empty() && german.holds(caption))
                leftovers.insert(where + ": \"" + caption + "\"");
        });
    }

    OnlyTexts german;
    std::set<std::string> leftovers;
};

std::string listed(const std::set<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    return all;
}

TEST_F(EnglishCaptionsTest, NoGermanLeftoverInTheWindowsOfTheMainMenu)
{
    const TDesktopServices savedDesktop = desktopServices();
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        // Web pages and documents are not opened.
        desktopServices().openAddress = [](const std::string&) { return true; };
        desktopServices().exploreFolder = [](const std::string&) { return true; };
        desktopServices().exploreSelectFile = [](const std::string&) { return true; };

        ASSERT_TRUE(form.SwitchProgramLanguage(lngEnglish));
        check(&form);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        for (int page = 0; page < kPageCount; ++page) {
            pageCallbacks().showPage(page, true);
            QApplication::processEvents();
            check(&form);
        }
        ASSERT_NE(form.menus()->menuBar(), nullptr);
        for (QAction* item : visibleMenuItems(form.menus()->menuBar())) {
            if (kNoWindowItems.count(item->objectName().toStdString()) || lngLanguageOfMenuItem(item) ||
                !item->isEnabled())
                continue;
            SCOPED_TRACE(item->objectName().toStdString());
            openAndCloseWindowsOf(form, item, [this](QWidget* window) { check(window); });
            ASSERT_TRUE(shellSession().LoggedIn);
            check(&form); // windows shown inside the main window
        }
        for (const TDialogRequest& request : dialogs.requests())
            if (german.holds(request.text))
                leftovers.insert("message box: \"" + request.text + "\"");
    });
    desktopServices() = savedDesktop;
    EXPECT_TRUE(leftovers.empty()) << "German captions after the switch to English:" << listed(leftovers);
}

// A switch of the language while every page is open, a handover under way on the handover page and the basket
// shown translates all of them at once, and the switch back leaves no caption of the other language; the program
// started in either language.
class LanguageSwitchTest : public EnglishCaptionsTest, public ::testing::WithParamInterface<TLngId>
{
};

TEST_P(LanguageSwitchTest, ASwitchWhileThePagesAreOpenTranslatesThemAndTheSwitchBackToo)
{
    const TDesktopServices savedDesktop = desktopServices();
    const TLngId first = GetParam();
    const TLngId second = first == lngGerman ? lngEnglish : lngGerman;
    const OnlyTexts firstOnly(first, second), secondOnly(second, first);
    std::set<std::string> firstLeft, secondLeft;
    SeedDemoRandom(7); // demo data that leave keys in stock
    runProgram({"datapath=" + base, "DemoData"}, [&](TClavoraForm& form) {
        desktopServices().openAddress = [](const std::string&) { return true; };
        ASSERT_TRUE(form.SwitchProgramLanguage(first));
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        for (int page = 0; page < kPageCount; ++page) {
            pageCallbacks().showPage(page, true);
            QApplication::processEvents();
        }
        // An issue of a key in stock, on the handover page.
        std::int32_t inStock = 0;
        TItemList keys;
        (void)MainDB->listActiveIdsOfClass(kKindKey, keys);
        for (const TItemValue id : keys)
            if (std::atoi(MainDB->getField(static_cast<std::int32_t>(id), "cnt").c_str()) > 0)
                inStock = static_cast<std::int32_t>(id);
        ASSERT_NE(inStock, 0);
        pageCallbacks().showPage(pgKeys, true);
        auto* keysPage = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keysPage, nullptr);
        ASSERT_TRUE(keysPage->keys().SelectItem(inStock));
        keysPage->TransferBtn->click();
        ASSERT_EQ(pageCallbacks().currentPage(), pgTransfer);
        // The basket with that key, about to be issued.
        ASSERT_NE(AddRecordToBasket(inStock, "", 0, true), nullptr);
        ASSERT_NE(BasketForm(), nullptr);
        BasketForm()->SetMode(bmToPerson);
        // A label's caption ("...:") shown in English is a text of the English column: one the language file lacks
        // stays German.
        const auto leftovers = [&form](const OnlyTexts& other, std::set<std::string>& left) {
            const bool english = gLngEnv && gLngEnv->currentLanguage() == lngEnglish;
            const auto note = [&](const std::string& where, const QString& text) {
                const std::string caption = text.toStdString();
                if (!text.isEmpty() && other.holds(caption))
                    left.insert(where + ": \"" + caption + "\"");
                else if (english && where.find("/ QLabel ") != std::string::npos && text.endsWith(u':') &&
                         !other.inOtherColumn(caption))
                    left.insert(where + " (not in the language file): \"" + caption + "\"");
            };
            collectCaptions(&form, note);
            for (int page = 0; page < kPageCount; ++page)
                if (QWidget* widget = form.pageWidget(page))
                    collectCaptions(widget, note);
            collectCaptions(BasketForm(), note);
            // The words the handover page put into its fields: the issue under way keeps its date "now", in the
            // language switched to, and the page still reads it as a date.
            auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
            ASSERT_NE(transfer, nullptr);
            ASSERT_TRUE(transfer->panel().IsTransferPending(false));
            const std::string date = transfer->TransferDateEd->text().toStdString();
            if (date != (english ? "now" : "jetzt") || !transfer->panel().isNowWord(date))
                left.insert("handover page / date: \"" + date + "\"");
            note("handover page / previous holder", transfer->TransferOldOwnerEd->currentText());
            auto* deadlines = qobject_cast<TFrameLimits*>(form.pageWidget(pgLimits));
            ASSERT_NE(deadlines, nullptr);
            note("deadlines page / department", deadlines->DeptCombo->currentText());
            // The record lists' captions keep the width of their text.
            for (int page = 0; page < kPageCount; ++page)
                if (QWidget* widget = form.pageWidget(page))
                    for (const char* name : {"CaptionLabel", "InHouseLabel", "InSysLabel"})
                        for (QLabel* label : widget->findChildren<QLabel*>(QString::fromLatin1(name)))
                            if (label->isVisibleTo(widget) &&
                                label->width() < label->fontMetrics().horizontalAdvance(label->text()))
                                left.insert(std::string(widget->metaObject()->className()) + " / " + name +
                                            " (cut): \"" + label->text().toStdString() + "\"");
            if (const TBasketTable* basket = BasketTableOf(false); basket && basket->count() > 1)
                note("basket / row 1 kind", QString::fromStdString(basket->row(1)->GetCellText(bcKind)));
        };
        ASSERT_TRUE(form.SwitchProgramLanguage(second));
        QApplication::processEvents();
        leftovers(firstOnly, firstLeft);
        ASSERT_TRUE(form.SwitchProgramLanguage(first));
        QApplication::processEvents();
        leftovers(secondOnly, secondLeft);
        HideBasketForm();
    });
    desktopServices() = savedDesktop;
    EXPECT_TRUE(firstLeft.empty()) << "captions of the first language after the switch:" << listed(firstLeft);
    EXPECT_TRUE(secondLeft.empty()) << "captions of the second language after the switch back:" << listed(secondLeft);
}

INSTANTIATE_TEST_SUITE_P(StartedIn, LanguageSwitchTest, ::testing::Values(lngGerman, lngEnglish),
                         [](const auto& info) { return std::string(info.param == lngGerman ? "German" : "English"); });

// The basket's headings follow the language, also while the window is open.
TEST_F(EnglishCaptionsTest, TheBasketHeadingsFollowTheLanguage)
{
    runProgram({"datapath=" + base, "DemoData"}, [](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        const auto headings = [] {
            std::vector<std::string> texts;
            const TBasketTable* table = BasketTableOf(false);
            if (table && table->count() > 0)
                for (int c = 0; c < bcColumnCount; ++c)
                    texts.push_back(table->row(0)->GetCellText(c));
            return texts;
        };
        const std::vector<std::string> german{" Typ",       "Eintrag", "Kennung", "Menge",
                                              "ausgegeben", "Frist",   "Schrank", "Bemerkung"};
        // The English headings start with a capital, the German "ausgegeben" stays lower-case.
        const std::vector<std::string> english{" Type",  "Entry",    "ID",      "Quantity",
                                               "Issued", "Deadline", "Cabinet", "Remark"};
        ASSERT_TRUE(form.SwitchProgramLanguage(lngEnglish));
        ToggleBasketForm();
        ASSERT_NE(BasketForm(), nullptr);
        EXPECT_EQ(headings(), english);
        ASSERT_TRUE(form.SwitchProgramLanguage(lngGerman));
        EXPECT_EQ(headings(), german);
        ASSERT_TRUE(form.SwitchProgramLanguage(lngEnglish));
        EXPECT_EQ(headings(), english);
        HideBasketForm();
    });
}

// Chooses the language from the main window's language menu, as the user does.
void chooseLanguage(TClavoraForm& form, TLngId language)
{
    QMenu* menu = form.menus() ? form.menus()->languageMenu() : nullptr;
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions()) {
        bool ok = false;
        const int index = item->data().toInt(&ok);
        if (ok && gRootLanguages->row(index)->id == language) {
            item->trigger();
            return;
        }
    }
    FAIL() << "no menu item for the language";
}

// A switch of the language from the menu translates the window's title and keeps the client and the user in it, and a
// "Dokument speichern?" window open at the time speaks the new language under its translated title.
TEST_F(EnglishCaptionsTest, ASwitchKeepsTheUserInTheTitleAndTranslatesTheOpenDocumentWindow)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        // The user's issuing name as the title shows it (the client has no users of its own).
        const auto userNice = shellContext().userNice;
        shellContext().userNice = [] { return std::string("Erika Muster"); };
        form.UpdateMainCaption();
        const QString suffix = QStringLiteral("  -  Erika Muster");
        ASSERT_TRUE(form.windowTitle().endsWith(suffix)) << form.windowTitle().toStdString();
        // The title names the program in the language shown, with the user still at its end.
        const auto titleSpeaksTheLanguage = [&form, &suffix] {
            const QString title = form.windowTitle();
            return title.endsWith(suffix) && title.contains(QString::fromStdString(ShellText(8)));
        };
        chooseLanguage(form, lngEnglish);
        EXPECT_TRUE(titleSpeaksTheLanguage()) << form.windowTitle().toStdString();

        // The window is made while English is shown: its texts are English ones, which no German caption leads back
        // to.
        write("data/Quittung.pdf", "%PDF-1.4\n");
        auto* order = new TPrintOrder;
        order->ResultFile = base + "Quittung.pdf";
        const std::string englishDelete = AfterPdfText(9);
        QString shown;
        QString afterSwitch;
        bool titleAfterSwitch = false;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&] {
            TWindowFrame* top = form.TopModalFrame();
            auto* after = top && top->modalLoopRunning() ? qobject_cast<TAfterPDFFrame*>(top->content()) : nullptr;
            if (!after)
                return;
            poll->stop();
            shown = after->DeleteBtn->text();
            chooseLanguage(form, lngGerman);
            afterSwitch = after->DeleteBtn->text();
            titleAfterSwitch = titleSpeaksTheLanguage();
            top->CloseWithResult(kModalClose);
        });
        poll->start(5);
        auto* frame = new TAfterPDFFrame(&form);
        (void)frame->Execute(&form, order);
        delete frame;
        delete order;
        delete poll;
        EXPECT_EQ(shown.toStdString(), englishDelete);
        EXPECT_EQ(afterSwitch.toStdString(), "PDF löschen");
        EXPECT_TRUE(titleAfterSwitch) << form.windowTitle().toStdString();
        shellContext().userNice = userNice;
    });
}

// The tour's English steps quote captions as the English user sees them: a German caption in quotes names a control
// that reads otherwise.
TEST(ShippedLanguageFiles, TheTourQuotesNoGermanCaptionInEnglish)
{
    const OnlyTexts german;
    TLngEnvironment tour;
    ASSERT_NE(tour.loadFile((fs::path(CLAVORA_SOURCE_DIR) / "data/System/Languages/DemoTour.lng").string(), false),
              nullptr);
    for (int g = 0; g < tour.file(0)->groupCount(); ++g) {
        const TLngPhrase* en = tour.file(0)->group(g)->phraseOf(lngEnglish);
        if (!en)
            continue;
        const std::string& text = en->text();
        for (std::size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open + 1)) {
            const std::size_t close = text.find('"', open + 1);
            if (close == std::string::npos)
                break;
            const std::string quoted = text.substr(open + 1, close - open - 1);
            EXPECT_FALSE(german.holds(quoted)) << text;
            open = close;
        }
    }
}

// Every text of the shipped language files has its English phrase, numbered texts included (the shell's notice
// 187 among them): a block without one shows German in English.
TEST(ShippedLanguageFiles, EveryGermanTextHasItsEnglishPhrase)
{
    TLngEnvironment env;
    for (const auto& entry : fs::directory_iterator(fs::path(CLAVORA_SOURCE_DIR) / "data" / "System" / "Languages")) {
        if (entry.path().extension() == ".lng") {
            ASSERT_NE(env.loadFile(entry.path().string(), false), nullptr) << entry.path();
        }
    }
    for (int f = 0; f < env.fileCount(); ++f)
        for (int g = 0; g < env.file(f)->groupCount(); ++g) {
            const TTranslationsGroup* group = env.file(f)->group(g);
            const TLngPhrase* de = group->phraseOf(lngGerman);
            const TLngPhrase* en = group->phraseOf(lngEnglish);
            if (de && !de->text().empty()) {
                EXPECT_TRUE(en && !en->text().empty()) << env.file(f)->fileName() << ": " << de->text();
            }
        }
    const TTranslationsGroup* notice = env.findGroupById(187);
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->phraseOf(lngEnglish), nullptr);
}

} // namespace
