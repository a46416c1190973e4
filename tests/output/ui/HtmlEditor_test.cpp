// The print-template editor on kind-69 records: loading the standard template, the HTML and Word modes, the close
// question, the checks on OK, margins, "Neue Vorlage", moving a Word file, the preview in test mode, and the
// highlighting of the HTML source.
#include "output/ui/HtmlEditorFrame.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "output/HtmlTemplateEdit.h"
#include "output/PrintSettingsUnit.h"
#include "output/TemplateStoreUnit.h"
#include "output/ui/HtmlSyntaxHighlighter.h"
#include "shell/DesktopServices.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreModelTestSupport.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{

// Compared character for character with the editor's text, so it has no final line break. It also
// has to pass the check made on OK, because one test saves it as it stands.
const std::string kStandard = "<html><body>Standard-Quittung</body></html>";

// Gives the editor a world of its own: temporary data and program folders, one standard template,
// scripted answers instead of message boxes, and a form to open on. Tests work on the editor
// through run() and then check the store, the order and the files.
class HtmlEditorTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // The slash at the end is part of the value, as paths are formed by plain concatenation; a
        // test expecting a folder without it cuts off the last character.
        data = dir.path().string() + "/";
        gPgmSet.dataPath = data;
        gBaseDataFolder = data;
        gPgmSet.programFolder = program.path().string() + "/";
        // The standard template is found through the program folder, the language and the kind of
        // order. "de" matches the German scope below, and "IssueKey" the order set up here with
        // record kind 4 and tmIssue; changing one of them means changing this path.
        write(gPgmSet.programFolder + "System/Languages/de/Templates/IssueKey.html", kStandard);
        savedSleep = desktopServices().sleep;
        // Waiting is replaced by nothing, so code that pauses does not slow the tests down.
        // TearDown puts the saved function back.
        desktopServices().sleep = [](int) {};
        order = new TPrintOrder;
        order->RecordKind = 4;
        order->TransferMode = tmIssue;
        form = new TContentForm;
        form->resize(1000, 800);
        form->show();
    }
    // The form goes before the order, because the editor windows on it were handed the address of
    // that pointer. The globals are restored before the base class takes down its own part.
    void TearDown() override
    {
        delete form.data();
        delete order;
        desktopServices().sleep = savedSleep;
        gPgmSet.dataPath = savedData;
        gBaseDataFolder = savedBase;
        gPgmSet.programFolder = savedProgram;
        CoreModelTest::TearDown();
    }
    // Creates missing folders and replaces an existing file. The stream is a temporary, so the
    // bytes are written and the file is closed when the statement ends.
    static void write(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Runs the editor on the record; the action runs once the window is up.
    int run(std::int32_t id, std::function<void(THtmlEditorFrame&, TWindowFrame&)> action)
    {
        // Queued before RunHtmlEditorFrame blocks, so it runs inside the window's loop. The window
        // is created in there, which is why it is looked up as the form's topmost modal frame and
        // the editor below it.
        QTimer::singleShot(0, [this, action] {
            auto* window = qobject_cast<TWindowFrame*>(form->TopModalFrame());
            ASSERT_NE(window, nullptr);
            auto* frame = window->findChild<THtmlEditorFrame*>();
            ASSERT_NE(frame, nullptr);
            action(*frame, *window);
            if (!window->isHidden())
                window->SetModalResult(kModalCancel); // a failed expectation must not hang the loop
        });
        // The order is passed by address, so the template chosen in the editor can be read from
        // order->Template afterwards. "Ausgabe" reappears in the window's title.
        return RunHtmlEditorFrame(form, id, &order, "Ausgabe");
    }
    // Stores a template directly, without the editor, and returns the id that saving put into the
    // definition. Kind and mode equal those of the order, so the record also shows up in
    // templateCount().
    std::int32_t templateRecord(const std::string& name, const std::string& html)
    {
        TTemplateDsRec def;
        ResetTemplateDef(def, 4, tmIssue);
        def.name = name;
        def.html = html;
        EXPECT_TRUE(SaveTemplateDef(def));
        return def.id;
    }
    int templateCount()
    {
        TItemList ids;
        ListTemplateDefs(4, tmIssue, ids);
        return ids.count();
    }

    LanguageScope shipped{lngGerman, true};
    // Declared before scope, which points to it: members are destroyed in reverse order, so the
    // scope lets go of the host while it still exists.
    TScriptedDialogHost dialogs;
    TScopedDialogHost scope{&dialogs};
    testsupport::TempDir program;
    testsupport::TempDir outside;
    std::string data;
    TPrintOrder* order = nullptr;
    QPointer<TContentForm> form;
    std::function<void(int)> savedSleep;
    // These initialisers run when the fixture is constructed, before SetUp redirects the globals,
    // and therefore hold the values TearDown has to restore.
    std::string savedData = gPgmSet.dataPath;
    std::string savedBase = gBaseDataFolder;
    std::string savedProgram = gPgmSet.programFolder;
};

TEST_F(HtmlEditorTest, TheStandardTemplateLoadsInHtmlModeAndClosingUnchangedAsksNothing)
{
    // Id 0 stands for no stored record: the editor starts from the standard template under a
    // default name, and nothing is written until it is saved.
    const int result = run(0, [this](THtmlEditorFrame& f, TWindowFrame& w) {
        EXPECT_EQ(f.NameEd->text().toStdString(), "Eigene Vorlage");
        EXPECT_TRUE(f.HtmlRadio->isChecked());
        EXPECT_FALSE(f.SynEdit1->isHidden());
        EXPECT_TRUE(f.WordFilePanel->isHidden());
        EXPECT_TRUE(f.MarginsPanel->isHidden());
        EXPECT_EQ(f.SynEdit1->toPlainText().toStdString(), kStandard);
        EXPECT_EQ(f.MarginLeftEd->text().toStdString(), "22");
        EXPECT_EQ(f.FilenameEd->text().toStdString(), lngNumberedText(kTextNoWordFile));
        EXPECT_NE(w.windowBar()->text().toStdString().find("Druckvorlage: Ausgabe"), std::string::npos);
        // Closing compares with what was loaded. Nothing was changed, so no question appears, and
        // looking at the standard creates no record.
        w.WindowCloseBtnClick();
    });
    EXPECT_EQ(result, kModalClose);
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_EQ(templateCount(), 0);
}

// The window is drawn whole in both modes, on a small main window and on one of a 1280 x 900 screen: in HTML mode it
// fits the form with its Ok/Abbrechen, the help text keeps the element names it quotes and its lines stand one under
// the other inside the panel, with no empty band above them where the row below the mode choice holds nothing (the
// wide window, whose buttons stand beside the mode choice); in Word mode no button is cut at the right edge.
TEST_F(HtmlEditorTest, TheWindowIsDrawnWholeInBothModes)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "small");
        form->resize(wide ? QSize(1280, 860) : QSize(1000, 800));
        run(0, [this, wide](THtmlEditorFrame& f, TWindowFrame& w) {
            const QRect client = form->clientArea()->rect();
            // Controls sit in nested panels with coordinates of their own, so the corner is
            // translated to the window's before the rectangles are compared.
            const auto inside = [&w](const QWidget* control) {
                const QRect shown(control->mapTo(&w, QPoint(0, 0)), control->size());
                return w.rect().contains(shown);
            };
            ASSERT_TRUE(f.HtmlRadio->isChecked());
            EXPECT_TRUE(client.contains(w.geometry())) << "the window fits the form";
            for (const QPushButton* b : {w.okBtn(), w.cancelBtn()}) {
                EXPECT_TRUE(b->isVisible());
                EXPECT_TRUE(inside(b)) << b->text().toStdString();
            }
            // The help text is made up of separate labels, and only the visible ones count for the
            // text and the layout.
            std::vector<QLabel*> lines;
            for (QLabel* label : f.HtmlInfoPanel->findChildren<QLabel*>())
                if (label->isVisible())
                    lines.push_back(label);
            ASSERT_FALSE(lines.empty());
            // findChildren() follows the object tree, not the screen, so the labels are sorted
            // from top to bottom before neighbours are compared.
            std::sort(lines.begin(), lines.end(), [](const QLabel* a, const QLabel* b) { return a->y() < b->y(); });
            QString text;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const QLabel* line = lines[i];
                text += line->text() + QLatin1Char(' ');
                // Uses the width the text needs and not the label's actual width, because a label
                // that is too narrow would fit the panel and still cut its text.
                EXPECT_LE(line->x() + line->sizeHint().width(), f.HtmlInfoPanel->width()) << line->text().toStdString();
                EXPECT_LE(line->y() + line->height(), f.HtmlInfoPanel->height()) << line->text().toStdString();
                // Labels with the same y share a line and are not compared. Otherwise a line may
                // start at the bottom edge of the one above at the earliest: y 20 with height 16
                // demands at least 36.
                if (i > 0 && lines[i - 1]->y() != line->y()) {
                    EXPECT_GE(line->y(), lines[i - 1]->y() + lines[i - 1]->height()) << line->text().toStdString();
                }
            }
            if (wide) {
                EXPECT_TRUE(f.SystemLabel->text().isEmpty());
                EXPECT_EQ(f.PlaceholdersBtn->y(), f.HtmlRadio->y() - 2) << "the buttons stand beside the mode choice";
                // The help panel has to follow the mode choice closely, with at most 12 pixels
                // between them; an empty row kept in between would push it further down.
                EXPECT_LE(f.HtmlInfoPanel->y() - (f.HtmlRadio->y() + f.HtmlRadio->height()), 12);
            }
            // Shows that the element names are displayed as text. A label that took them for
            // markup of its own would swallow them.
            EXPECT_TRUE(text.contains(QStringLiteral("<html>"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("<body>"))) << text.toStdString();

            // Switches the same window over, so the layout is checked after a change of mode and
            // not after a fresh start.
            f.WordFileRadioClick();
            ASSERT_TRUE(f.WordMode());
            EXPECT_TRUE(client.contains(w.geometry()));
            for (const QPushButton* b : f.findChildren<QPushButton*>())
                if (b->isVisible()) {
                    EXPECT_TRUE(inside(b)) << b->text().toStdString();
                }
            w.WindowCloseBtnClick();
        });
    }
}

TEST_F(HtmlEditorTest, ClosingAfterTypingAsksToSave)
{
    // Escape on the question goes back to the edits; No drops them.
    dialogs.answer(mrCancel);
    // The answers are used up in order: the first close meets Cancel and leaves window and text as
    // they were, the second meets No and closes. Two requests in total show that each attempt
    // asked once.
    dialogs.answer(mrNo);
    run(0, [](THtmlEditorFrame& f, TWindowFrame& w) {
        f.SynEdit1->appendPlainText("<!-- neu -->");
        w.WindowCloseBtnClick();
        EXPECT_FALSE(w.isHidden());
        EXPECT_TRUE(f.SynEdit1->toPlainText().contains(QStringLiteral("<!-- neu -->")));
        w.WindowCloseBtnClick();
        EXPECT_TRUE(w.isHidden());
    });
    ASSERT_EQ(dialogs.requests().size(), 2U);
    EXPECT_EQ(dialogs.last().text, "Änderungen speichern?");
    EXPECT_EQ(templateCount(), 0);

    // The second run starts again from the standard, since nothing was stored. Yes saves and
    // closes in one go, and the order then carries the new record's id and text.
    dialogs.answer(mrYes);
    run(0, [](THtmlEditorFrame& f, TWindowFrame& w) {
        f.NameEd->setText("Meine Quittung");
        f.SynEdit1->setPlainText("<html><body>Meine</body></html>");
        w.WindowCloseBtnClick();
    });
    ASSERT_EQ(templateCount(), 1);
    ASSERT_GT(order->Template.id, 0);
    EXPECT_EQ(db.getField(order->Template.id, "n"), "Meine Quittung");
    EXPECT_EQ(order->Template.HtmlText, "<html><body>Meine</body></html>");
}

// Each refused OK leaves the window open and stores nothing, so a single run can go through all
// the cases; the one record at the end comes from the last OK.
TEST_F(HtmlEditorTest, OkNeedsANameAndValidHtml)
{
    const int result = run(0, [this](THtmlEditorFrame& f, TWindowFrame& w) {
        // Blanks alone count as no name.
        f.NameEd->setText("  ");
        w.OkBtnClick();
        EXPECT_FALSE(w.isHidden());
        EXPECT_EQ(dialogs.last().text, lngNumberedText(kTextNameMissing));

        f.NameEd->setText("Quittung");
        // The body element is never closed, which is enough for the text to be refused.
        f.SynEdit1->setPlainText("<html><body>ohne Ende</html>");
        w.OkBtnClick();
        EXPECT_FALSE(w.isHidden());
        EXPECT_EQ(dialogs.last().text, lngNumberedText(kTextHtmlInvalid));

        const std::size_t boxes = dialogs.requests().size();
        // An empty template is not reported as an error. OK fills in the standard and stays open,
        // so the user sees what would be saved, and a second OK is needed to save it.
        f.SynEdit1->setPlainText("  ");
        w.OkBtnClick();
        EXPECT_FALSE(w.isHidden());
        EXPECT_EQ(dialogs.requests().size(), boxes) << "an empty text brings the standard back silently";
        EXPECT_EQ(f.SynEdit1->toPlainText().toStdString(), kStandard);

        w.OkBtnClick();
        EXPECT_TRUE(w.isHidden());
    });
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(templateCount(), 1);
}

TEST_F(HtmlEditorTest, MarginEditsTurnRedAndNonNumbersGatherAsMinusOne)
{
    run(0, [](THtmlEditorFrame& f, TWindowFrame& w) {
        // Opened by the keyboard, the panel's first field takes the keys.
        f.ViewMarginsBtn->setFocus();
        QTest::keyClick(f.ViewMarginsBtn, Qt::Key_Space);
        EXPECT_FALSE(f.MarginsPanel->isHidden());
        EXPECT_EQ(f.window()->focusWidget(), f.MarginLeftEd);
        // The three values mark the limits: 99 is accepted, 100 turns red but is still gathered as
        // typed, and "zehn" turns red and is gathered as "-1" because it is no number.
        f.MarginTopEd->setText("100");
        f.MarginLeftEd->setText("zehn");
        f.MarginRightEd->setText("99");
        EXPECT_TRUE(f.MarginTopEd->styleSheet().contains("red"));
        EXPECT_TRUE(f.MarginLeftEd->styleSheet().contains("red"));
        EXPECT_FALSE(f.MarginRightEd->styleSheet().contains("red"));
        // Reads the fields into a definition without storing it, so the values can be checked
        // although the window is cancelled afterwards.
        const TTemplateDsRec def = f.GatherDefinition();
        EXPECT_EQ(def.margins.MarginLeft, "-1");
        EXPECT_EQ(def.margins.MarginTop, "100");
        EXPECT_EQ(def.margins.MarginRight, "99");
        w.SetModalResult(kModalCancel);
    });
}

TEST_F(HtmlEditorTest, NewTemplateThenOkStoresASecondRecord)
{
    const std::int32_t first = templateRecord("Erste", "<html><body>eins</body></html>");
    run(first, [](THtmlEditorFrame& f, TWindowFrame& w) {
        EXPECT_EQ(f.NameEd->text().toStdString(), "Erste");
        EXPECT_EQ(f.SynEdit1->toPlainText().toStdString(), "<html><body>eins</body></html>");
        // Cuts the tie to the loaded record, so the following OK adds a new one instead of
        // overwriting "Erste". No question comes up, as nothing had been edited before.
        f.NewBtnClick();
        f.NameEd->setText("Zweite");
        f.SynEdit1->setPlainText("<html><body>zwei</body></html>");
        w.OkBtnClick();
    });
    EXPECT_EQ(templateCount(), 2);
    EXPECT_EQ(db.getField(first, "n"), "Erste");
    // The order follows the template saved last, not the one the editor was opened with.
    EXPECT_NE(order->Template.id, first);
    EXPECT_EQ(db.getField(order->Template.id, "n"), "Zweite");
}

TEST_F(HtmlEditorTest, DeletingRemovesTheRecordAndClosesWithTwo)
{
    const std::int32_t id = templateRecord("Alt", "<html><body>alt</body></html>");
    // Deleting closes the window by itself and asks nothing. The result is the same as for
    // cancelling, so callers cannot tell the two apart by it; the record being inactive does.
    const int result = run(id, [](THtmlEditorFrame& f, TWindowFrame&) { f.DeleteBtnClick(); });
    EXPECT_EQ(result, kModalCancel);
    EXPECT_FALSE(db.isActive(id));
    EXPECT_EQ(templateCount(), 0);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(HtmlEditorTest, WordModeShowsTheFileStateAndMovesTheFileIntoPrintTemplates)
{
    const std::string away = outside.path().string() + "/Eigen.docx";
    write(away, "docx");
    // Occupies the name in the target folder, so moving the other "Belegt.docx" there has to be
    // refused.
    write(PrintTemplatesFolder().value() + "Belegt.docx", "alt");
    const std::string taken = outside.path().string() + "/Belegt.docx";
    write(taken, "neu");
    // Stored beforehand, so there is a record that the move can update.
    const std::int32_t id = templateRecord("Word", "");
    run(id, [&](THtmlEditorFrame& f, TWindowFrame& w) {
        f.WordFileRadioClick();
        EXPECT_TRUE(f.WordMode());
        EXPECT_TRUE(f.SynEdit1->isHidden());
        EXPECT_FALSE(f.WordFilePanel->isHidden());
        // With no file chosen there is no folder to show either, hence the disabled button.
        EXPECT_EQ(f.FileLabel1->text().toStdString(), lngNumberedText(kTextNoPath1));
        EXPECT_FALSE(f.ShowFolderBtn->isEnabled());

        // The first chooser answers for selecting a file, the second for saving one. Only
        // selecting is needed here.
        setTemplateFileChoosers([&](const std::string&) { return taken; }, nullptr);
        f.SelectWordFileBtnClick();
        // A file outside the data folder is accepted but reported, and the move button becomes
        // available for exactly this case.
        EXPECT_EQ(f.FileLabel1->text().toStdString(), lngNumberedText(kTextOutsideOrMissing));
        EXPECT_EQ(f.FileLabel2->text().toStdString(), lngNumberedText(kTextOutside2));
        EXPECT_TRUE(f.MoveFileBtn->isEnabled());
        f.MoveFileBtnClick();
        // The message carries the bare file name after a carriage return, and the file stays where
        // it was.
        EXPECT_EQ(dialogs.last().text, lngNumberedText(kTextTargetExists) + "\rBelegt.docx");
        EXPECT_TRUE(fs::exists(taken));

        setTemplateFileChoosers([&](const std::string&) { return away; }, nullptr);
        f.SelectWordFileBtnClick();
        f.MoveFileBtnClick();
        // Inside the data folder the path is stored with the macro in place of the folder, so the
        // template is still found when the data folder is somewhere else.
        EXPECT_EQ(f.FilenameEd->text().toStdString(),
                  PathToDataPathMacro(PrintTemplatesFolder().value() + "Eigen.docx"));
        EXPECT_EQ(f.FileLabel1->text().toStdString(), lngNumberedText(kTextInsideDataFolder));
        // Once the file is in place there is nothing left to move.
        EXPECT_FALSE(f.MoveFileBtn->isEnabled());
        w.SetModalResult(kModalCancel);
    });
    // The choosers are global and capture this test's paths by reference, so they are taken out
    // before those go out of scope.
    setTemplateFileChoosers(nullptr, nullptr);
    EXPECT_TRUE(fs::exists(PrintTemplatesFolder().value() + "Eigen.docx"));
    EXPECT_FALSE(fs::exists(away));
    // The move saved the template at once.
    EXPECT_EQ(db.getField(id, "WordFN"), PathToDataPathMacro(PrintTemplatesFolder().value() + "Eigen.docx"));
    EXPECT_FALSE(db.getField(id, "useWord").empty());
}

TEST_F(HtmlEditorTest, SavingTheStandardWordTemplateAndShowingTheFolder)
{
    std::vector<std::string> explored;
    const auto savedExplore = desktopServices().exploreFolder;
    // Records the folder instead of opening a file manager. It refers to explored, so the saved
    // function must be back before the test ends.
    desktopServices().exploreFolder = [&](const std::string& folder) {
        explored.push_back(folder);
        return true;
    };
    const std::string copy = data + "Quittung.docx";
    setTemplateFileChoosers(nullptr, [&](const std::string& start) {
        // The proposal is the standard's own file name in the data folder.
        EXPECT_EQ(start, data + "IssueKey.docx");
        return copy;
    });
    run(0, [&](THtmlEditorFrame& f, TWindowFrame& w) {
        f.WordFileRadioClick();
        f.SaveDefaultFileAsBtnClick();
        // No Word standard has been provided yet: the attempt ends with a message and leaves no
        // file behind. The next lines create the standard and try again in the same window.
        EXPECT_EQ(dialogs.last().text, "Druckvorlage nicht gefunden");
        EXPECT_FALSE(fs::exists(copy));

        write(gPgmSet.programFolder + "System/Languages/de/Templates/IssueKey.docx", "standard");
        f.SaveDefaultFileAsBtnClick();
        EXPECT_EQ(testsupport::readFileBytes(copy), "standard");
        EXPECT_EQ(f.FilenameEd->text().toStdString(), "*DataPath*Quittung.docx");
        EXPECT_EQ(f.FileLabel1->text().toStdString(), lngNumberedText(kTextInsideDataFolder));

        // The file vanishes while the editor still names it. Showing the folder then reports the
        // missing file but opens its folder all the same, given without the slash at the end.
        fs::remove(copy);
        const std::size_t boxes = dialogs.requests().size();
        f.ShowFolderBtnClick();
        ASSERT_EQ(dialogs.requests().size(), boxes + 1);
        EXPECT_EQ(dialogs.last().text, "Datei nicht gefunden\r" + copy);
        EXPECT_EQ(explored, (std::vector<std::string>{data.substr(0, data.size() - 1)}));
        w.SetModalResult(kModalCancel);
    });
    setTemplateFileChoosers(nullptr, nullptr);
    desktopServices().exploreFolder = savedExplore;
}

TEST_F(HtmlEditorTest, ThePreviewRunsTheOrderOnceInTestModeAndRestoresIt)
{
    int calls = 0;
    TTemplateSolutionRec seen;
    std::int32_t seenMode = -1;
    bool seenOwnMargins = false;
    // Takes the place of the real output and notes what the order looks like during the preview.
    // It has to be copied here, because all of it is reset before the editor returns.
    order->OnOutput = [&](TPrintOrder*& o) {
        ++calls;
        seen = o->Template;
        seenMode = o->RunMode;
        seenOwnMargins = o->OwnMargins;
        return Status::Ok;
    };
    // Marks the order's own template, so that the checks at the end can tell a restored template
    // from the edited one left behind.
    order->Template.name = "vorher";
    order->Template.SolutionCode = kSolutionStandardHtml;
    run(0, [](THtmlEditorFrame& f, TWindowFrame& w) {
        f.SynEdit1->setPlainText("<html><body>Vorschau</body></html>");
        f.MarginTopEd->setText("30");
        f.PreviewBtnClick();
        // Button and window have to be usable again after the preview; it must not leave them
        // locked.
        EXPECT_TRUE(f.PreviewBtn->isEnabled());
        EXPECT_TRUE(w.isEnabled());
        // Ends the window directly by its result, since the close button would ask about the
        // changed text.
        w.SetModalResult(kModalCancel);
    });
    EXPECT_EQ(calls, 1);
    // During the preview the order carries the editor's unsaved text and margins in a run mode of
    // its own; afterwards run mode, margin flag and template are what they were before.
    EXPECT_EQ(seenMode, kRunEditorPreview);
    EXPECT_TRUE(seenOwnMargins);
    EXPECT_EQ(seen.HtmlText, "<html><body>Vorschau</body></html>");
    EXPECT_EQ(seen.margins.MarginTop, "30");
    EXPECT_EQ(order->RunMode, kRunNormal);
    EXPECT_FALSE(order->OwnMargins);
    EXPECT_EQ(order->Template.name, "vorher");
    EXPECT_EQ(order->Template.SolutionCode, kSolutionStandardHtml);
}

TEST(HtmlSyntaxHighlighting, TagsAttributesPlaceholdersAndAliasNames)
{
    // The state goes in as what the previous line left open and comes back as what this line
    // leaves open. That is how comments and tags continue over several lines.
    int state = kHtmlStateText;
    const QString line = QStringLiteral("<td class=\"x\">#Name# <!person.name/> #13 a</td><!-- c");
    const auto spans = ScanHtmlLine(line, state);
    // Returns the kind of the first span covering the position, or -1 for plain text that no span
    // covers.
    auto kindAt = [&](int pos) {
        for (const THtmlSpan& s : spans)
            if (pos >= s.Start && pos < s.Start + s.Length)
                return static_cast<int>(s.Kind);
        return -1;
    };
    EXPECT_EQ(kindAt(line.indexOf("<td")), static_cast<int>(THtmlSpanKind::Tag));
    EXPECT_EQ(kindAt(line.indexOf("class")), static_cast<int>(THtmlSpanKind::Attribute));
    EXPECT_EQ(kindAt(line.indexOf("\"x\"")), static_cast<int>(THtmlSpanKind::Value));
    // Position 5 of "#Name#" is the closing "#", so this shows that the alias span covers both
    // signs and not just the name.
    EXPECT_EQ(kindAt(line.indexOf("#Name#") + 5), static_cast<int>(THtmlSpanKind::Alias));
    EXPECT_EQ(kindAt(line.indexOf("person")), static_cast<int>(THtmlSpanKind::Placeholder));
    // Looks at the ">" itself: the placeholder reaches to its very last character.
    EXPECT_EQ(kindAt(line.indexOf("/>") + 1), static_cast<int>(THtmlSpanKind::Placeholder));
    EXPECT_EQ(kindAt(line.indexOf("#13")), -1) << "no closing #";
    EXPECT_EQ(kindAt(line.indexOf("</td")), static_cast<int>(THtmlSpanKind::Tag));
    EXPECT_EQ(kindAt(line.lastIndexOf(" c")), static_cast<int>(THtmlSpanKind::Comment));
    EXPECT_EQ(state, kHtmlStateComment) << "the comment goes on";

    // A tag spanning lines keeps its attributes marked.
    state = kHtmlStateText;
    (void)ScanHtmlLine(QStringLiteral("<img"), state);
    EXPECT_EQ(state, kHtmlStateTag);
    const auto next = ScanHtmlLine(QStringLiteral("  src=\"a.png\">"), state);
    // The line begins inside the tag left open above, so "src" is recognised as an attribute
    // although there is no "<" on it. The span after attribute and value is the closing ">", which
    // also returns the state to text.
    ASSERT_GE(next.size(), 3U);
    EXPECT_EQ(next[0].Kind, THtmlSpanKind::Attribute);
    EXPECT_EQ(next[1].Kind, THtmlSpanKind::Value);
    EXPECT_EQ(state, kHtmlStateText);

    // The editor's highlighter applies the formats.
    QPlainTextEdit edit;
    // The document passed in becomes the highlighter's parent and deletes it, so it needs no
    // delete here.
    auto* highlighter = new THtmlSyntaxHighlighter(edit.document());
    edit.setPlainText(QStringLiteral("<b>#Alias#</b>"));
    // The highlighter puts its formats on the block's layout and leaves the text itself alone, so
    // that is where they have to be read.
    const auto formats = edit.document()->firstBlock().layout()->formats();
    bool aliasFound = false;
    // "<b>" takes positions 0 to 2, so "#Alias#" starts at 3 and is 7 characters long; its
    // background has to be the one defined for aliases.
    for (const QTextLayout::FormatRange& r : formats)
        if (r.start == 3 && r.length == 7)
            aliasFound = r.format.background() == highlighter->formatOf(THtmlSpanKind::Alias).background();
    EXPECT_TRUE(aliasFound);
}

} // namespace
