// What follows a produced file: signing it on the pad or opening it, and what is shown afterwards.
#include "output/AfterPDFUnit.h"
#include "output/OutputDispatch.h"
#include "output/PrintSettingsUnit.h"
#include "output/SignPadUnit.h"

#include "foundation/MessagePump.h"
#include "foundation/SettingsEnv.h"
#include "platform/ProcessLauncher.h"
#include "shell/DesktopServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Checks what AfterOutputActions and ShowAfterPdf do with a print order whose file has been
// written. The process launcher, the desktop calls, the sleep and the window callback are swapped
// for versions that append to vectors, so a test makes its call and then compares those vectors
// and the order's ResultState. SetUp prepares an order that qualifies for signing, and a test
// alters just the condition it is about. TearDown has to take the replacements out again, because
// they point into the fixture.
struct RecordingLauncher : ProcessLauncher {
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::string findExecutable(std::string_view) override { return {}; }
    std::vector<ProcessRequest> requests;
    // The request is recorded whatever the answer is, so with false a failed start still counts as
    // one launch.
    bool answer = true;
};

class AfterOutput : public SettingsEnv
{
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        setProcessLauncher(&launcher);
        // The copy must be taken before the functions below are replaced; TearDown assigns it back
        // whole.
        savedDesktop = desktopServices();
        desktopServices().openAddress = [this](const std::string& file) {
            opened.push_back(file);
            return true;
        };
        desktopServices().exploreSelectFile = [this](const std::string& file) {
            explored.push_back(file);
            return true;
        };
        desktopServices().sleep = [this](int ms) { sleeps.push_back(ms); };
        setAfterPdfWindow([this](TPrintOrder*& order) { windows.push_back(order); });

        // StepOver installed, with a signature set for issues.
        const std::string program = path("bin/stepover");
        write("bin/stepover", "#!/bin/sh\n");
        // A freshly written file has no execute bit, so it is set here to make the script a
        // runnable program.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The trailing slash matters: the expected argument is built as "-sss=" + sets + the set's
        // file name.
        sets = dir("home/Documents/StepOver/SignatureSets") + "/";
        write("home/Documents/StepOver/SignatureSets/Clavora Issuance.sss", "set");
        write("home/Documents/StepOver/SignatureSets/Clavora Return.sss", "set");
        installed("SignStepOver=" + program + "\r\n");

        write("out/receipt.pdf", "%PDF-1.4");
        order.ResultFile = path("out/receipt.pdf");
        order.OutputKind = kOutputPdf;
        order.TransferMode = tmIssue;
        order.SignPad = true;
        order.SignAutostart = true;
    }
    void TearDown() override
    {
        setAfterPdfWindow(nullptr);
        desktopServices() = savedDesktop;
        resetSigningPrograms();
        setProcessLauncher(nullptr);
        SettingsEnv::TearDown();
    }

    // Replaces the whole settings file, then resets the settings stores and the signing programs
    // so that the new lines count. Text without a SignStepOver entry plays a machine without the
    // program, although the script itself stays on disk.
    void installed(const std::string& settingsLines)
    {
        write("prog/Clavora.ini", settingsLines);
        resetSettingsStores();
        resetSigningPrograms();
    }

    RecordingLauncher launcher;
    TDesktopServices savedDesktop;
    std::vector<std::string> opened;
    std::vector<std::string> explored;
    std::vector<int> sleeps;
    std::vector<TPrintOrder*> windows;
    std::string sets;
    TPrintOrder order;
};

// One row of the table: the order's inputs, the state of the signing program and the expected
// outcome. signatureSet also selects which branch of checks the test runs.
struct ActionCase {
    const char* name;
    std::int32_t outputKind;
    std::int32_t runMode;
    TransferModeType mode;
    bool signPad;
    bool programInstalled;
    bool programStarts;
    std::int32_t resultState;
    const char* signatureSet; // the set file StepOver gets; nullptr: not signed, the file is opened
};

class AfterOutputActionsTable : public AfterOutput, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(AfterOutputActionsTable, SignOrOpen)
{
    const ActionCase& c = GetParam();
    order.OutputKind = c.outputKind;
    order.RunMode = c.runMode;
    order.TransferMode = c.mode;
    order.SignPad = c.signPad;
    // SetUp has already installed the program, so just the rows without it rewrite the settings.
    if (!c.programInstalled)
        installed("");
    launcher.answer = c.programStarts;

    AfterOutputActions(&order);
    EXPECT_EQ(order.ResultState, c.resultState);
    if (c.signatureSet) {
        ASSERT_EQ(launcher.requests.size(), 1u);
        // The complete list is compared, so order and number of the arguments count too. The order
        // has SignAutostart set by SetUp, and "-autostartsig" is expected in each signed row.
        EXPECT_EQ(launcher.requests[0].arguments,
                  (std::vector<std::string>{"-pdf=" + order.ResultFile, "-sss=" + sets + c.signatureSet, "-autosave",
                                            "-autostartsig"}));
        EXPECT_TRUE(opened.empty());
    } else {
        EXPECT_EQ(opened, std::vector<std::string>{order.ResultFile});
        // One launch is expected where a program is installed and the pad is wanted but the start
        // fails: that attempt is recorded, and the file is opened instead. With no program, no
        // pad, a preview or a Word file the count is 0.
        EXPECT_EQ(launcher.requests.size(), c.programInstalled && c.signPad && !c.programStarts ? 1u : 0u);
    }
    EXPECT_TRUE(explored.empty());
    EXPECT_TRUE(windows.empty());
}

// The first row is the signed issue; each further row departs from it in a single input, so a
// failure points at that condition. The names become part of the test names and must stay unique,
// without blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Output, AfterOutputActionsTable,
    ::testing::ValuesIn(std::vector<ActionCase>{
        {"IssueIsSigned", kOutputPdf, kRunNormal, tmIssue, true, true, true, kResultSigning, "Clavora Issuance.sss"},
        {"ReturnIsSignedWithItsSet", kOutputPdf, kRunNormal, tmReturn, true, true, true, kResultSigning,
         "Clavora Return.sss"},
        {"WithoutSignPadOpened", kOutputPdf, kRunNormal, tmIssue, false, true, true, kResultOpened, nullptr},
        {"NoProgramOpened", kOutputPdf, kRunNormal, tmIssue, true, false, true, kResultOpened, nullptr},
        {"ProgramThatDoesNotStartOpened", kOutputPdf, kRunNormal, tmIssue, true, true, false, kResultOpened, nullptr},
        {"PreviewNeverSigned", kOutputPdf, kRunEditorPreview, tmIssue, true, true, true, kResultOpened, nullptr},
        {"WordNeverSigned", kOutputWord, kRunNormal, tmIssue, true, true, true, kResultWordOpened, nullptr},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A null order must be tolerated, and an order without a result file must keep the state
// kResultNothing.
TEST_F(AfterOutput, WithoutOrderOrFileNothingHappens)
{
    AfterOutputActions(nullptr);
    order.ResultFile.clear();
    AfterOutputActions(&order);
    EXPECT_EQ(order.ResultState, kResultNothing);
    EXPECT_TRUE(launcher.requests.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(AfterOutput, AnExportIsShownInTheFileManager)
{
    // ResultFile is still set from SetUp, so this also shows that the export takes precedence: the
    // spreadsheet is selected in the file manager and the PDF gets no window.
    order.ExportFile = path("out/keys.xlsx");
    ShowAfterPdf(&order);
    EXPECT_EQ(order.ResultState, kResultExported);
    EXPECT_EQ(explored, std::vector<std::string>{order.ExportFile});
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(AfterOutput, AProducedFileGetsTheWindowAfterAShortPause)
{
    // The depth is compared before and after the call, so a message pump entered during the pause
    // must have been left again.
    const int pumps = messagePumpDepth();
    ShowAfterPdf(&order);
    EXPECT_EQ(windows, std::vector<TPrintOrder*>{&order});
    // The replaced sleep merely notes the milliseconds, so the test itself does not wait.
    EXPECT_EQ(sleeps, std::vector<int>{50});
    EXPECT_EQ(messagePumpDepth(), pumps);
    EXPECT_EQ(order.ResultState, kResultNothing);
    EXPECT_TRUE(explored.empty());
}

TEST_F(AfterOutput, APreviewOrNoFileShowsNoWindow)
{
    order.RunMode = kRunEditorPreview;
    ShowAfterPdf(&order);
    // Back to a normal run, so that the empty file name alone is the reason for the second call to
    // show nothing. The vectors collect over all three calls, and the checks at the end cover them
    // together.
    order.RunMode = kRunNormal;
    order.ResultFile.clear();
    ShowAfterPdf(&order);
    ShowAfterPdf(nullptr);
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(explored.empty());
    EXPECT_EQ(order.ResultState, kResultNothing);
}

} // namespace

// A document's name ending in a dot ("Hans-Joachim 2.") was proposed as "... 2..pdf": the name's last dot gives way
// to the extension's.
TEST(CopySuggestedNames, ANameEndingInADotGetsTheExtensionsDotOnly)
{
    TPrintOrder order;
    order.ResultIsTemporary = true;
    order.ResultFile = "/tmp/list.pdf";
    // The second name has a blank after the dot, so the blank must go before the dot can be
    // recognised as the last character. All three names lead to the same proposal, which comes
    // from DocumentName and not from the temporary "list.pdf".
    for (const char* name : {"Besitzer Hans-Joachim 2.", "Besitzer Hans-Joachim 2. ", "Besitzer Hans-Joachim 2"}) {
        order.DocumentName = name;
        EXPECT_EQ(CopySuggestedName(&order), "Besitzer Hans-Joachim 2.pdf") << name;
    }
}
