// The print dialog's decisions without its widgets: the signature-pad start state, what is written into the order,
// the checks before the dialog may close with OK, and the resolution of the chosen template.
#include "output/PrintSelectChoices.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "output/HtmlConverter.h"
#include "output/PrintSettingsUnit.h"
#include "shell/ProgramFiles.h"
#include "tables/TableUnit.h"
#include "output/TemplateStoreUnit.h"
#include "shell/MainSettings.h"
#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

struct SignPadCase {
    bool flag;
    bool settingEnabled;
    bool expected;
};

class InitialSignPad : public ::testing::TestWithParam<SignPadCase>
{
};

TEST_P(InitialSignPad, FollowsTheCallersFlagAndTheSigPadSetting)
{
    // SigPadEnabled is global, so its value is kept and put back, or the following tests would run
    // with this case's setting.
    const bool saved = SigPadEnabled;
    SigPadEnabled = GetParam().settingEnabled;
    EXPECT_EQ(TPrintSelectChoices::InitialSignPad(GetParam().flag), GetParam().expected);
    SigPadEnabled = saved;
}

// All four combinations are covered; the pad starts switched on just when both the caller's flag
// and the setting are on.
INSTANTIATE_TEST_SUITE_P(Cases, InitialSignPad,
                         ::testing::ValuesIn(std::vector<SignPadCase>{
                             {false, true, false}, {true, false, false}, {true, true, true}, {false, false, false}}));

// The second option is the checked one and carries the number 20, which ReadChoices is expected to
// write as WhatIndex.
TPrintSelectChoices twoOptions()
{
    TPrintSelectChoices c;
    c.What = {{"angezeigt", 0, true, false, false}, {"Liste", 20, true, false, true}};
    return c;
}

TEST(PrintSelectChoices, ReadChoicesWritesOptionOutputKindAndSigningOnlyForPdf)
{
    struct Case {
        bool excel, word, pdf;
        std::int32_t kind;
        bool signing;
    };
    for (const Case& k :
         {Case{false, false, true, kOutputPdf, true}, Case{true, false, false, kOutputSpreadsheet, false},
          Case{false, true, false, kOutputWord, false}}) {
        TPrintSelectChoices c = twoOptions();
        c.ExcelChecked = k.excel;
        c.WordChecked = k.word;
        c.PdfChecked = k.pdf;
        c.LandscapeChecked = true;
        TPrintOrder order;
        // Both signing flags start as true, so the test shows that ReadChoices clears them for
        // spreadsheet and Word output and leaves them standing for PDF.
        order.SignPad = true;
        order.SignAutostart = true;
        c.ReadChoices(order);
        EXPECT_EQ(order.WhatIndex, 20);
        EXPECT_TRUE(order.Landscape);
        EXPECT_EQ(order.OutputKind, k.kind);
        EXPECT_EQ(order.SignPad, k.signing) << "output kind " << k.kind;
        EXPECT_EQ(order.SignAutostart, k.signing) << "output kind " << k.kind;
    }
    TPrintSelectChoices none;
    TPrintOrder order;
    // The 7 is there to be overwritten: without a checked option the index becomes 0 instead of
    // keeping an earlier choice.
    order.WhatIndex = 7;
    none.ReadChoices(order);
    EXPECT_EQ(order.WhatIndex, 0) << "no option checked";
}

TEST(PrintSelectChoices, UncheckedFieldLinesHideTheirColumnsOnlyOnceColumnsWereGiven)
{
    TTableCols cols;
    cols.GetCol(0)->Caption = "Name";
    cols.GetCol(1)->Caption = "Nr";
    cols.GetCol(2)->Caption = "Abt";
    // Column 1 starts hidden and is checked below, so the test also proves that a check shows a
    // column again, not just that a missing check hides one.
    cols.col(1)->Hidden = true;
    TPrintSelectChoices c = twoOptions();
    c.Columns = &cols;
    // The checks belong to the columns by position: the first one, false, is for "Name".
    c.FieldChecked = {false, true, true};
    TPrintOrder order;
    c.ReadChoices(order);
    EXPECT_FALSE(cols.col(0)->Hidden) << "no field list set: the columns stay";
    // This flag decides whether FieldChecked is applied at all; without it the same call left all
    // three columns as they were.
    c.FieldListSet = true;
    c.ReadChoices(order);
    EXPECT_TRUE(cols.col(0)->Hidden);
    EXPECT_FALSE(cols.col(1)->Hidden);
    EXPECT_FALSE(cols.col(2)->Hidden);
}

// Gives each test an order, a scripted host that collects the messages, and a file chooser that
// answers without a window. The host is declared before the scope that points to it, so it is
// destroyed after it.
class PrintSelectCloseQuery : public ::testing::Test
{
protected:
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    TPrintOrder order;
    std::vector<std::string> proposed;
    // The returned function notes each proposed name and gives the fixed answer; an empty answer
    // means that the user cancelled. It captures the fixture, so it must not be kept beyond the
    // test. An empty proposed list shows that no file was asked for.
    TExportFileChooser chooser(std::string answer)
    {
        return [this, answer](const std::string& name) {
            proposed.push_back(name);
            return answer;
        };
    }
};

TEST_F(PrintSelectCloseQuery, WordWithATemplateThatIsNoWordTemplateKeepsTheDialogOpenWithText282)
{
    TPrintSelectChoices c = twoOptions();
    c.WordChecked = true;
    c.PdfChecked = false;
    order.Template.IsWord = false;
    // The refusal has to come with exactly one error message, so the user learns why the dialog
    // stays open.
    EXPECT_FALSE(c.CloseQuery(&order, mrOk, chooser("x.xlsx")));
    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_EQ(host.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(host.last().text, lngNumberedText(282));
    order.Template.IsWord = true;
    EXPECT_TRUE(c.CloseQuery(&order, mrYes, chooser("x.xlsx")));
    EXPECT_EQ(order.OutputKind, kOutputWord);
    // A chooser was passed both times, yet Word output never asked it for a file.
    EXPECT_TRUE(proposed.empty());
}

TEST_F(PrintSelectCloseQuery, SpreadsheetAsksForTheFileAndACancelKeepsTheDialogOpen)
{
    TPrintSelectChoices c = twoOptions();
    c.ExcelChecked = true;
    c.PdfChecked = false;
    order.ExportFile = "/old.xlsx";
    EXPECT_FALSE(c.CloseQuery(&order, mrOk, chooser("")));
    // A cancelled choice clears the earlier file name too, so "/old.xlsx" cannot be left behind as
    // the target.
    EXPECT_TRUE(order.ExportFile.empty());
    EXPECT_TRUE(c.CloseQuery(&order, mrOk, chooser("/tmp/list.xlsx")));
    EXPECT_EQ(order.OutputKind, kOutputSpreadsheet);
    EXPECT_EQ(order.ExportFile, "/tmp/list.xlsx");
    // Each try with OK asks again, the cancelled one as well as the successful one.
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_NE(proposed[0].find(".xlsx"), std::string::npos);
    EXPECT_FALSE(order.SignPad);
    // The list's name, today's date after it, and the extension.
    order.ListName = "Schlüssel";
    EXPECT_TRUE(c.CloseQuery(&order, mrOk, chooser("/tmp/list.xlsx")));
    EXPECT_EQ(proposed.back(), DefaultExcelFileName("Schlüssel"));
    // Checks the form of the name independently, because the line before compares it with the
    // result of the same helper that builds such names.
    EXPECT_TRUE(proposed.back().starts_with("Schlüssel ") && proposed.back().ends_with(".xlsx")) << proposed.back();
}

TEST_F(PrintSelectCloseQuery, CancelAndCloseReadTheChoicesButCheckNothing)
{
    TPrintSelectChoices c = twoOptions();
    c.ExcelChecked = true;
    c.PdfChecked = false;
    for (int result : {mrCancel, 11}) {
        // Reset in each round, so that the kind found afterwards must come from this call and not
        // from the round before.
        order.OutputKind = 0;
        // The empty chooser answer would keep the dialog open with mrOk; here it closes, because
        // the file is not asked for.
        EXPECT_TRUE(c.CloseQuery(&order, result, chooser("")));
        EXPECT_EQ(order.OutputKind, kOutputSpreadsheet);
    }
    EXPECT_TRUE(proposed.empty());
    EXPECT_TRUE(host.requests().empty());
}

// Sets up a database and a temporary program folder with one standard template, and an order whose
// kind and transfer match it. The tests then resolve template ids against this order and count the
// announced slow steps.
class ResolveTemplate : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // The folder is set with a slash at its end, the same form in which the path below
        // continues it.
        gPgmSet.programFolder = program.path().string() + "/";
        const std::string path = program.path().string() + "/System/Languages/de/Templates/IssueKey.html";
        // An ofstream does not create folders, so without this the template would silently not be
        // written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "<html><body>standard</body></html>";
        order.RecordKind = 4;
        order.TransferMode = tmIssue;
    }
    void TearDown() override
    {
        // The tests pass the address of a local settings object, which no longer exists when this
        // runs; null keeps later code from reading it.
        setHtmlConverterSettings(nullptr);
        gPgmSet.programFolder = savedProgram;
        CoreModelTest::TearDown();
    }
    // Adds a template record of one's own with the same record kind 4 as the order and returns its
    // id; the tests add Word fields to it where needed.
    std::int32_t ownHtml(const std::string& html)
    {
        const std::int32_t id = db.newRecord(kKindPrintTemplate);
        db.setField(id, "n", "Eigene");
        db.setField(id, "dskind", "4");
        db.setField(id, "transtype", "2");
        db.setField(id, "html", html);
        return id;
    }

    testsupport::TempDir program;
    // Initialised when the fixture is constructed, thus before SetUp changes the folder, so
    // TearDown can put the old value back.
    std::string savedProgram = gPgmSet.programFolder;
    TPrintOrder order;
    int slowSteps = 0;
    std::function<void()> countSlow = [this] { ++slowSteps; };
};

TEST_F(ResolveTemplate, AnOwnRecordOrTheStandardTemplateWithoutLoadingAConverterThatIsNotConfigured)
{
    THtmlConverterSettings none;
    setHtmlConverterSettings(&none);
    const std::int32_t own = ownHtml("<html><body>own</body></html>");
    ResolveOrderTemplate(order, own, countSlow);
    EXPECT_EQ(order.Template.id, own);
    EXPECT_EQ(order.Template.SolutionCode, kSolutionOwnHtml);
    EXPECT_EQ(order.Template.HtmlText, "<html><body>own</body></html>");
    EXPECT_FALSE(order.Template.IsWord);

    // Id 0 stands for the standard template. Kind and transfer are then taken from the order, the
    // text from the file written in SetUp, and the values of the own record resolved before are
    // replaced.
    ResolveOrderTemplate(order, 0, countSlow);
    EXPECT_EQ(order.Template.id, 0);
    EXPECT_EQ(order.Template.dskind, 4);
    EXPECT_EQ(order.Template.transtype, tmIssue);
    EXPECT_EQ(order.Template.SolutionCode, kSolutionStandardHtml);
    EXPECT_EQ(order.Template.HtmlText, "<html><body>standard</body></html>");
    EXPECT_EQ(slowSteps, 0) << "no converter configured: nothing slow to announce";
    EXPECT_FALSE(WkHtmlToXLoaded());
}

TEST_F(ResolveTemplate, AConfiguredConverterIsLoadedOnSelectionAfterTheSlowStepWasAnnounced)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope(&host);
    THtmlConverterSettings configured;
    configured.libraryPath = program.path().string() + "/libwkhtmltox.so";
    // 64 characters is the length of a SHA-256 in hexadecimal. Neither the library nor the helper
    // is created in the folder, so the converter is configured but cannot really run.
    configured.librarySha256 = std::string(64, 'a');
    configured.helperPath = program.path().string() + "/no-helper";
    setHtmlConverterSettings(&configured);
    ResolveOrderTemplate(order, 0, countSlow);
    // The announcement is made once, and the standard template is still resolved although the
    // converter's files do not exist.
    EXPECT_EQ(slowSteps, 1);
    EXPECT_EQ(order.Template.SolutionCode, kSolutionStandardHtml);
}

TEST_F(ResolveTemplate, AnOwnWordTemplateWhoseFileIsGoneResolvesToTheMissingFile)
{
    const std::int32_t id = ownHtml("");
    db.setField(id, "useWord", "1");
    // The path is kept in the order even though the file is missing, so the resolved template
    // still names the file that was expected.
    db.setField(id, "WordFN", dir.path().string() + "/gone.docx");
    THtmlConverterSettings none;
    setHtmlConverterSettings(&none);
    ResolveOrderTemplate(order, id, countSlow);
    EXPECT_EQ(order.Template.SolutionCode, kSolutionWordFileMissing);
    EXPECT_EQ(order.Template.WordFile, dir.path().string() + "/gone.docx");
}

// The standard template stands for its kinds' shipped Word file where one ships and Word can fill it: Word output
// with it takes that file at OK; without the file, or with a template of one's own that is no Word template, it is
// refused with text 282 as before.
TEST_F(ResolveTemplate, WordOutputWithTheStandardTemplateTakesItsShippedWordFile)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope(&host);
    THtmlConverterSettings none;
    setHtmlConverterSettings(&none);
    TPrintSelectChoices word;
    word.WordChecked = true;
    word.PdfChecked = false;

    ResolveOrderTemplate(order, 0, countSlow);
    ASSERT_FALSE(order.Template.IsWord);
    EXPECT_EQ(StandardWordTemplateOf(order.Template), "") << "no Word file ships";
    // The chooser is left empty, which is possible because Word output asks for no file.
    EXPECT_FALSE(word.CloseQuery(&order, mrOk, {}));
    EXPECT_EQ(host.requests().size(), 1u);

    // The Word file is expected beside the HTML template under the same base name, with another
    // extension.
    const std::string docx = program.path().string() + "/System/Languages/de/Templates/IssueKey.docx";
    std::ofstream(docx) << "docx";
    // The order was not resolved again after the file was written, so the lookup goes to the disk
    // at the time of the call.
    EXPECT_EQ(StandardWordTemplateOf(order.Template), docx);
    EXPECT_TRUE(word.CloseQuery(&order, mrOk, {}));
    // Still one message, the one from the refusal before; the accepted OK adds none.
    EXPECT_EQ(host.requests().size(), 1u);
    // CloseQuery itself switches the order's template to the Word file, so code that runs after
    // the dialog finds IsWord, the path and the solution code changed together.
    EXPECT_TRUE(order.Template.IsWord);
    EXPECT_EQ(order.Template.WordFile, docx);
    EXPECT_EQ(order.Template.SolutionCode, kSolutionStandardWord);

    // IssueKey.docx still exists at this point; the refusal therefore comes from the template
    // being one's own, and it adds the second message.
    ResolveOrderTemplate(order, ownHtml("<html><body>own</body></html>"), countSlow);
    EXPECT_EQ(StandardWordTemplateOf(order.Template), "") << "a template of one's own";
    EXPECT_FALSE(word.CloseQuery(&order, mrOk, {}));
    EXPECT_EQ(host.requests().size(), 2u);
}

} // namespace
