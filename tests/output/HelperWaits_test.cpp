// Every program the program waits on (the .xls reader, the metafile converter, the HTML converters) shows its wait
// and can be stopped there: the stop ends the helper's whole process group at once and costs one refusal. And a
// helper never outlives the program that started it, however that program ends.
#include "foundation/MessagePump.h"
#include "foundation/MetafileConverter.h"
#include "foundation/MyMetafile.h"
#include "foundation/SheetBudget.h"
#include "foundation/SpreadsheetRead.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StoppableWait.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/XlsReader.h"
#include "output/ConverterProcess.h"
#include "output/HtmlConverter.h"
#include "output/PrintSettingsUnit.h"
#include "tables/ExcelUnit.h"

#include "support/MetafileSamples.h"
#include "support/NeverAnsweringHelper.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using testsupport::neverAnsweringHelper;
using testsupport::readHelperPids;

// Room for a loaded machine, yet well below the helpers' own time limit (30 s) and the hanging helper's end: a
// wait that ran into either would still be told apart.
constexpr milliseconds kRoom(20000);

bool endedWithin(pid_t pid, milliseconds bound)
{
    return testsupport::processEndedWithin(pid, bound);
}

// The wait panel as the test scripts it: what it said, when it opened, and its Cancel pressed a second after the
// wait began.
struct TScriptedStop {
    static inline TScriptedStop* current = nullptr;
    Clock::time_point begun = Clock::now();
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    Clock::time_point opened;
    Clock::time_point stoppedAt;

    class Panel : public IWaitPanel
    {
    public:
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override
        {
            TScriptedStop& s = *current;
            if (s.stoppedAt == Clock::time_point() && Clock::now() - s.begun >= milliseconds(1000))
                s.stoppedAt = Clock::now();
            return s.stoppedAt != Clock::time_point();
        }
    };

    TScriptedStop()
    {
        current = this;
        setWaitPanelFactory([](const std::string& text, const std::string& caption) -> std::unique_ptr<IWaitPanel> {
            current->texts.push_back(text);
            current->captions.push_back(caption);
            current->opened = Clock::now();
            return std::make_unique<Panel>();
        });
    }
    ~TScriptedStop()
    {
        setWaitPanelFactory({});
        current = nullptr;
    }
};

class HelperWaitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xlsHelper = xlsReaderProgram();
        m_metafileHelper = metafileConverterProgram();
    }
    void TearDown() override
    {
        setXlsReaderProgram(m_xlsHelper);
        setMetafileConverterProgram(m_metafileHelper);
        setStoppableWaitPanelDelay(-1);
    }

    testsupport::TempDir dir;
    std::string m_xlsHelper;
    std::string m_metafileHelper;
};

// A helper that never answers, the panel's Cancel pressed after a second: the panel stood from half a second on,
// named the file where there is one, and the wait ended soon after the stop (not at a time limit) with one refusal, the
// helper's whole group ended.
TEST_F(HelperWaitsTest, EveryHelperWaitShowsItsPanelAndItsStopEndsTheHelperAtOnce)
{
    const std::string pids = dir.file("pids");
    const std::string helper = neverAnsweringHelper(dir, pids);
    const std::string workbook = testsupport::copyFixture("foundation/xls/types.xls", dir);
    struct Case {
        const char* label;
        std::string namedFile; // what the panel names, empty: "Bitte warten"
        std::function<bool()> runStopped;
    };
    const Case cases[] = {
        {"the .xls reader", workbook,
         [&] {
             setXlsReaderProgram(helper);
             TSheetRows rows;
             TSheetFault fault = TSheetFault::None;
             return !readFirstSheet(workbook, rows, &fault) && fault == TSheetFault::Stopped && rows.empty();
         }},
        {"the metafile converter",
         {},
         [&] {
             setMetafileConverterProgram(helper);
             const std::string file = dir.file("picture.emf");
             const QByteArray emf = metafile_samples::Emf();
             testsupport::writeFileBytes(file, std::string(emf.constData(), static_cast<std::size_t>(emf.size())));
             TMetafile picture;
             return picture.LoadFromFile(file).code == Status::ToTerminate;
         }},
        {"the HTML converter",
         {},
         [&] {
             TConverterRun run;
             run.program = helper;
             const TConverterRunResult result = runConverterProgram(run);
             return result.stopped && !result.timedOut && result.exitCode == -1;
         }},
        // Its first question to the program ("--version") stopped: the print ends there, no conversion follows.
        {"the PDF program",
         {},
         [&] {
             THtmlConverterSettings settings;
             settings.programPath = helper;
             TPrintOrder order;
             order.ResultFile = dir.file("list.pdf");
             const std::string page = dir.file("list.htm");
             testsupport::writeFileBytes(page, "<html><body>Liste</body></html>");
             std::string detail;
             return !convertWithProgram(settings, order, page, detail) && !std::filesystem::exists(order.ResultFile);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(pids);
        TScriptedStop stop;
        EXPECT_TRUE(c.runStopped());
        const auto returned = Clock::now();
        ASSERT_EQ(stop.texts.size(), 1u);
        if (!c.namedFile.empty()) {
            EXPECT_EQ(stop.texts[0], readingFileWaitText(c.namedFile));
        }
        EXPECT_FALSE(stop.captions[0].empty()) << "the panel offers its Cancel";
        EXPECT_GE(stop.opened - stop.begun, milliseconds(TStoppableWait::kPanelDelayMs));
        EXPECT_LT(stop.opened - stop.begun, kRoom);
        ASSERT_NE(stop.stoppedAt, Clock::time_point());
        EXPECT_LT(returned - stop.stoppedAt, kRoom);
        const std::vector<pid_t> helperPids = readHelperPids(pids);
        ASSERT_EQ(helperPids.size(), 2u);
        for (const pid_t pid : helperPids)
            EXPECT_TRUE(endedWithin(pid, kRoom)) << pid;
        std::cout << "[ figures  ] " << c.label << ": panel after "
                  << std::chrono::duration_cast<milliseconds>(stop.opened - stop.begun).count() << " ms, refusal "
                  << std::chrono::duration_cast<milliseconds>(returned - stop.stoppedAt).count()
                  << " ms after the stop\n";
    }
}

// A workbook the program reads itself, in one piece, shows the same panel naming the file and stops there too.
TEST_F(HelperWaitsTest, AWorkbookReadInOnePieceShowsItsPanelAndStopsThere)
{
    TSheetRows sheet(2 * TSheetBudget::kChargesPerTick, TSheetRow{"a", "b"});
    for (const char* name : {"large.xlsx", "large.ods"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.file(name);
        ASSERT_TRUE(saveSheetRows(sheet, file,
                                  FormatByExtension(name) == kSheetFormatOds ? kSheetFormatOds : kSheetFormatOoxml));
        setStoppableWaitPanelDelay(0);
        TScriptedStop stop;
        stop.begun -= milliseconds(1000); // stopped as soon as the panel asks
        TSheetRows rows;
        TSheetFault fault = TSheetFault::None;
        EXPECT_FALSE(readFirstSheet(file, rows, &fault));
        EXPECT_EQ(fault, TSheetFault::Stopped);
        ASSERT_EQ(stop.texts.size(), 1u);
        EXPECT_EQ(stop.texts[0], readingFileWaitText(file));
        EXPECT_EQ(gStatusLog->last()->code, Status::Terminated);

        setWaitPanelFactory({}); // a panel nobody stops: the same file reads whole
        ASSERT_TRUE(readFirstSheet(file, rows, &fault));
        EXPECT_EQ(rows.size(), sheet.size());
    }
}

// A program killed outright (SIGKILL: no handler, no clean-up of its own) leaves no helper running, neither for the
// program's own helpers nor for the outside converters.
TEST_F(HelperWaitsTest, AHelperEndsWithTheProgramThatStartedIt)
{
    const std::string pids = dir.file("pids");
    const std::string helper = neverAnsweringHelper(dir, pids);
    struct Case {
        const char* label;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a helper of the program",
         [&] {
             struct : IHelperAnswer {
                 char byte = 0;
                 char* room(std::size_t& size) override
                 {
                     size = 1;
                     return &byte;
                 }
                 bool took(std::size_t) override { return true; }
             } answer;
             (void)runHelperProgram(helper, {}, {}, answer, {600000, std::uint64_t(1) << 30});
         }},
        {"an outside converter",
         [&] {
             TConverterRun run;
             run.program = helper;
             run.timeoutMs = 600000;
             run.wait.panel = false;
             (void)runConverterProgram(run);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(pids);
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            c.run();
            ::_exit(0);
        }
        std::vector<pid_t> helperPids;
        for (const auto until = Clock::now() + 3 * kRoom; helperPids.size() < 2 && Clock::now() < until;) {
            std::this_thread::sleep_for(milliseconds(10));
            helperPids = readHelperPids(pids);
        }
        ::kill(program, SIGKILL);
        int status = 0;
        ::waitpid(program, &status, 0);
        ASSERT_EQ(helperPids.size(), 2u);
        // The helper goes with the program (a child it started in turn is the helper's own to end; it is ended here
        // so that nothing outlives the test).
        EXPECT_TRUE(endedWithin(helperPids[0], kRoom));
        for (const pid_t pid : helperPids)
            ::kill(pid, SIGKILL);
    }
}

// A helper answers at once, but the program itself does not run for longer than the helper's time limit right after
// starting it (stopped by SIGSTOP, a suspended machine; here: its wait panel opens that slowly). The helper's answer
// stands: it did not take too long, and neither the helper nor an outside converter is counted as timed out.
TEST_F(HelperWaitsTest, AHelperThatAnsweredInTimeDidNotTakeTooLongWhileTheProgramDidNotRun)
{
    setStoppableWaitPanelDelay(0);
    setWaitPanelFactory([](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        std::this_thread::sleep_for(milliseconds(2500)); // the program does not run past the bound
        return nullptr;
    });
    struct TAnswer : IHelperAnswer {
        std::string text;
        char buffer[64] = {};
        char* room(std::size_t& size) override
        {
            size = sizeof buffer;
            return buffer;
        }
        bool took(std::size_t n) override
        {
            text.append(buffer, n);
            return true;
        }
    } answer;
    const THelperRun helper =
        runHelperProgram("/bin/sh", {"-c", "echo answered"}, {}, answer, {1000, std::uint64_t(1) << 30}, {true, "…"});
    EXPECT_EQ(helper.end, THelperRun::TEnd::Exited);
    EXPECT_EQ(helper.exitCode, 0);
    EXPECT_EQ(answer.text, "answered\n");

    TConverterRun run;
    run.program = "/bin/sh";
    run.arguments = {"-c", "echo converted"};
    run.timeoutMs = 1000;
    const TConverterRunResult converter = runConverterProgram(run);
    EXPECT_FALSE(converter.timedOut);
    EXPECT_EQ(converter.exitCode, 0);
    EXPECT_EQ(converter.output, "converted\n");
    setWaitPanelFactory({});
}

} // namespace
