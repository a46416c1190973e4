/*
 * Runs print orders from template to finished document and checks what is left behind: the file,
 * the messages and the order's state. A fixture pins the clock and builds one order with a holder,
 * a key and sampled values; the tests then set a template, an output kind and a result path and
 * start the output. Finished PDFs are read back with command-line tools such as pdftotext, and
 * their text is searched or compared with golden files. Message sink, converter settings, panel
 * factory, picture source and desktop services are shared by the whole process, so a test that
 * replaces one has to put it back.
 */
#include "tables/FieldTestDatabase.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "render/FontFolderScope.h"
#include "foundation/DateClock.h"
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StoppableWait.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/ZipReader.h"
#include "output/HtmlConverter.h"
#include "output/OutputDispatch.h"
#include "output/OutputQuittungUnit.h"
#include "output/PictureSource.h"
#include "output/ReceiptOutput.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "shell/DesktopServices.h"
#include "shell/ShellWait.h"
#include "store/HistoryUnit.h"
#include "store/DataFileUnit.h"
#include "tests/output/SofficeConvert.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Lives outside the fixture because a free function fills it. SetUp empties it, so a size of 1
// means one message since the test began.
std::vector<std::string> gPlainMessages;
void keepPlainMessage(const std::string& text)
{
    gPlainMessages.push_back(text);
}

// Returns what the command wrote to standard output, byte for byte. Standard error is dropped and
// the exit code ignored, so a tool that is missing or fails yields an empty or partial string
// instead of an error.
std::string runTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        // Appending with a length keeps zero bytes and form feeds. An output of 10000 bytes
        // arrives as 4096, 4096 and 1808; the next read gives 0 and ends the loop.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Single quotes keep blanks and shell characters literal. Nothing is escaped, so the path itself
// must not contain a single quote.
std::string shellQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// The error_code overload makes a failed lookup count as "not there" instead of throwing. The
// empty name, which an order carries before it has a file, and directories count as not there too.
bool exists(const std::string& name)
{
    std::error_code error;
    return !name.empty() && std::filesystem::is_regular_file(name, error);
}

// Compares plain strings, so the name must be spelled the way it was registered for deletion.
bool pendingDeletion(const std::string& name)
{
    const auto pending = pendingDeletions();
    return std::find(pending.begin(), pending.end(), name) != pending.end();
}

// Holds no placeholder, so a run over it has nothing to look up in the order's values.
const char* const kSmallHtml = "<html><body><p>Hallo</p></body></html>";

// A print order over the field database: the holder "Müller <Hausmeister> & Co" was issued the key S1 today.
class OutputDispatch : public FieldTestDatabase
{
protected:
    void SetUp() override
    {
        // 20.02.2025 09:30, the moment the expected values below are built on: default document
        // names begin with 2025-02-20, and DocumentTime is compared with it. Set before the base
        // set-up, so that whatever is stamped there already sees this time.
        clock.set(std::chrono::sys_days{std::chrono::year{2025} / 2 / 20} + std::chrono::hours{9} +
                  std::chrono::minutes{30});
        FieldTestDatabase::SetUp();
        savedDataPath = gPgmSet.dataPath;
        // The trailing slash is needed because file names are appended directly, as in
        // "%datapath%logo.bmp". With it, files a test puts into its own directory are found as
        // files of the data path.
        gPgmSet.dataPath = dir.path().string() + "/";
        HistoryUnitStartup();
        gPlainMessages.clear();
        setDebugMessageSink(&keepPlainMessage);

        // The umlaut, the angle brackets and the ampersand make escaping visible on each road: PDF
        // text must show the name as typed, the XML inside a .docx must hold it escaped, and a
        // default file name must replace the brackets.
        holder = named(5, "Müller <Hausmeister> & Co");
        db.setField(holder, "Abt", "Haustechnik");
        db.link(holder, key, 5, 4);

        // Kind 4 is the key's kind in the link above and ItemId names that key; the holder is
        // entered under its own kind, 5.
        order.RecordKind = 4;
        order.TransferMode = tmIssue;
        order.OutputKind = kOutputPdf;
        // The values belong to the order, not to this function: later tests fetch the sampler
        // again to change the holder or the remark before a run.
        TValuesSampler* sampler = TPrintOrder::GetValuesSampler(&order);
        sampler->ItemId = key;
        sampler->RecordOfKind[5] = holder;
        sampler->Values.add("handover.date=20.02.2025");
        sampler->Values.add("handover.quantity=1");
        sampler->Values.add("item.copyid=S1-07");
        sampler->Values.add("handover.remark=Schlüssel <neu> & geprüft");
    }
    // Takes things back in the reverse order of SetUp, the base class last. The converter settings
    // are dropped here although only some tests set them: gtest calls TearDown even when an ASSERT
    // has left the test body early, so nothing reaches the next test.
    void TearDown() override
    {
        setHtmlConverterSettings(nullptr);
        setDebugMessageSink(nullptr);
        HistoryUnitShutdown();
        gPgmSet.dataPath = savedDataPath;
        FieldTestDatabase::TearDown();
    }

    // The shipped standard template of the language as the order's template.
    void useShippedTemplate(const char* language, const std::string& name = "IssueKey")
    {
        std::string fileName =
            std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/" + language + "/Templates/" + name + ".html";
        order.Template.HtmlText = testsupport::readFileBytes(fileName);
        // An ASSERT in a helper leaves the helper, not the calling test. The test goes on with the
        // empty text, for which a run makes no file.
        ASSERT_NE(order.Template.HtmlText, "");
    }
    // A wkhtmltopdf stand-in that always fails.
    void configureFailingConverter()
    {
        const std::string script = dir.path().string() + "/wkhtmltopdf";
        // Each start ends with exit code 1, even a mere version question. The execute permission
        // set below matters: without it the program could not be started at all, which is another
        // failure than the one wanted here.
        testsupport::writeFileBytes(script, "#!/bin/sh\nexit 1\n");
        ::chmod(script.c_str(), 0700);
        THtmlConverterSettings settings;
        settings.programPath = script;
        setHtmlConverterSettings(&settings);
    }
    // Builds the path only; no file exists there until an output or the test writes one.
    std::string resultIn(const std::string& name) const { return dir.path().string() + "/" + name; }

    TScriptedDialogHost host;
    // Declared after the host it points to. Members are destroyed in reverse order, so the scope
    // ends while the host still exists.
    TScopedDialogHost hostScope{&host};
    // gtest makes a new fixture object for each test, so changes to the order do not carry over
    // from one test to the next.
    TPrintOrder order;
    std::int32_t holder = 0;
    std::string savedDataPath;
};

// The three calls share one order, and their sequence counts: the first two must leave ResultFile
// empty, because the last one checks the name MakePdf picks when none is given.
TEST_F(OutputDispatch, MakePdfStatuses)
{
    TStatusResult status;
    MakePdf(status, "", &order);
    EXPECT_EQ(status.code, Status::EmptyString);
    EXPECT_EQ(order.ResultFile, "") << "no file for an empty text";

    MakePdf(status, kSmallHtml, nullptr);
    EXPECT_EQ(status.code, Status::ParameterError);

    MakePdf(status, kSmallHtml, &order);
    EXPECT_EQ(status.code, Status::Ok) << status.message;
    EXPECT_TRUE(order.ResultIsTemporary);
    EXPECT_EQ(std::filesystem::path(order.ResultFile).extension(), ".pdf");
    // A PDF starts with these five characters followed by its version, so they are enough to tell
    // a real PDF from an empty or foreign file.
    EXPECT_EQ(testsupport::readFileBytes(order.ResultFile).substr(0, 5), "%PDF-");
    EXPECT_TRUE(pendingDeletion(order.ResultFile)) << "deleted at program end";
    // The file is removed at once, then taken off the pending list so that the clean-up at program
    // end does not look for a file already gone.
    std::filesystem::remove(order.ResultFile);
    forgetDeleteLater(order.ResultFile);
}

// A name set before the call belongs to the caller. It is kept unchanged, the result is not marked
// temporary, and the file must not be listed for deletion, unlike the name picked in the test
// above.
TEST_F(OutputDispatch, MakePdfWritesAGivenResultFileAndKeepsItPermanent)
{
    order.ResultFile = resultIn("given.pdf");
    TStatusResult status;
    MakePdf(status, kSmallHtml, &order);
    EXPECT_EQ(status.code, Status::Ok);
    EXPECT_FALSE(order.ResultIsTemporary);
    EXPECT_EQ(order.ResultFile, resultIn("given.pdf"));
    EXPECT_EQ(testsupport::readFileBytes(order.ResultFile).substr(0, 5), "%PDF-");
    EXPECT_FALSE(pendingDeletion(order.ResultFile));
}

// A panel that keeps what the work told it.
struct ProgressLog {
    // -1 together with an empty list means the panel was told nothing; the second half of the
    // progress test relies on these starting values.
    int max = -1;
    std::vector<int> positions;
};

// The factory gives the panel away as a unique_ptr, so the test keeps no hold on it. What it heard
// is therefore written to a log owned by the test, which must outlive the panel. It never reports
// a cancel, so the work runs to its end.
class LoggingPanel : public IWaitPanel
{
public:
    explicit LoggingPanel(ProgressLog& log) : m_log(log) {}
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override { m_log.max = n; }
    void setProgressPos(int n) override { m_log.positions.push_back(n); }
    bool cancelled() const override { return false; }

private:
    ProgressLog& m_log;
};

// A list of several pages made under the output wait moves its bar forward to the end; under another panel (a
// batch counting its own documents) the document leaves the bar alone.
TEST_F(OutputDispatch, OwnEnginePdfShowsItsProgressOnTheOutputWaitOnly)
{
    // 300 rows fill enough pages for the more than six progress steps asserted below; with far
    // fewer rows that bound would have to come down as well.
    std::string html = "<html><body><table>";
    for (int r = 1; r <= 300; ++r)
        html += "<tr><td>Schlüssel " + std::to_string(r) + "</td><td>Tür " + std::to_string(r) + "</td></tr>";
    html += "</table></body></html>";
    ProgressLog log;
    // The factory refers to the local log. The empty factory set near the end of the test drops
    // that reference.
    setWaitPanelFactory([&log](const std::string&, const std::string&) { return std::make_unique<LoggingPanel>(log); });
    order.ResultFile = resultIn("list.pdf");
    TStatusResult status;

    (void)ShowOutputWait(false);
    MakePdf(status, html, &order);
    HidePleaseWait();
    ASSERT_EQ(status.code, Status::Ok) << status.message;
    EXPECT_EQ(log.max, 100);
    ASSERT_GT(log.positions.size(), 6u) << "the pages are counted one by one";
    // Sorted and without equal neighbours together mean strictly rising: 10, 20, 20 would pass
    // this check but fail the next one.
    EXPECT_TRUE(std::is_sorted(log.positions.begin(), log.positions.end()));
    EXPECT_EQ(std::adjacent_find(log.positions.begin(), log.positions.end()), log.positions.end());
    EXPECT_GT(log.positions.front(), 0);
    EXPECT_EQ(log.positions.back(), 100);

    // Resets the same object instead of making a new one, because the factory still refers to it.
    // The order keeps its result path, so the second run writes over the first list.
    log = {};
    (void)ShowPleaseWait();
    MakePdf(status, html, &order);
    HidePleaseWait();
    setWaitPanelFactory({});
    EXPECT_EQ(status.code, Status::Ok);
    EXPECT_EQ(log.max, -1);
    EXPECT_TRUE(log.positions.empty());
    // Neither of the two waits may leave an output wait behind, or later documents would report
    // their progress to it.
    EXPECT_EQ(OutputWaitPanel(), nullptr);
}

// A configured converter here is the script that can only fail. Status::Ok in such a row therefore
// proves that the own engine did the work.
struct EngineCase {
    const char* name;
    bool converterConfigured;
    bool ownEngine;
    Status expected;
};

// Adds nothing but the table row to the fixture. SetUp and TearDown run anew for each row, so a
// converter configured for one row is gone in the next.
class MakePdfRoad : public OutputDispatch, public ::testing::WithParamInterface<EngineCase>
{
};

// The own engine unless the converter is asked for and configured; a failing converter is reported, never replaced.
TEST_P(MakePdfRoad, ChoosesTheEngine)
{
    const EngineCase& c = GetParam();
    if (c.converterConfigured)
        configureFailingConverter();
    order.OwnEngine = c.ownEngine;
    order.ResultFile = resultIn("road.pdf");
    TStatusResult status;
    MakePdf(status, kSmallHtml, &order);
    EXPECT_EQ(status.code, c.expected) << status.message;
    // Status and file must agree: Ok comes with a file, while ConfiguredConverterFails expects
    // DllError and no file under the given name.
    EXPECT_EQ(exists(order.ResultFile), c.expected == Status::Ok);
}

// The first field becomes the end of the test's name, as in
// Output/MakePdfRoad.ChoosesTheEngine/OwnEngineAskedFor. gtest wants these names unique within a
// table and made of letters, digits or underscores; the tables below follow the same pattern.
INSTANTIATE_TEST_SUITE_P(Output, MakePdfRoad,
                         ::testing::ValuesIn(std::vector<EngineCase>{
                             {"NoConverterConfigured", false, false, Status::Ok},
                             {"OwnEngineAskedFor", false, true, Status::Ok},
                             {"OwnEngineBeforeAConfiguredConverter", true, true, Status::Ok},
                             {"ConfiguredConverterFails", true, false, Status::DllError},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// Two channels are watched, the plain message sink and the dialog host. Each row of the table
// expects text on one of them and silence on the other, and the silence is checked too.
struct MessageCase {
    const char* name;
    const char* templateText; // nullptr: no order
    bool failingConverter;
    const char* plainMessage; // empty: none
    const char* errorBox;     // empty: none
};

class RunHtmlTemplateMessages : public OutputDispatch, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(RunHtmlTemplateMessages, ShowOneMessageAndMakeNoFile)
{
    const MessageCase& c = GetParam();
    if (c.failingConverter)
        configureFailingConverter();
    // Without an order the fixture's own order is still given a result path, so the last two
    // checks can show that it stayed untouched.
    TPrintOrder* target = c.templateText ? &order : nullptr;
    order.Template.HtmlText = c.templateText ? c.templateText : "";
    order.ResultFile = resultIn("failed.pdf");
    EXPECT_FALSE(RunHtmlTemplate(target));
    // A look at the first character tells an empty text from a filled one. The pointer must not be
    // null; only templateText may be.
    if (*c.plainMessage) {
        ASSERT_EQ(gPlainMessages.size(), 1u);
        EXPECT_EQ(gPlainMessages[0], c.plainMessage);
    } else {
        EXPECT_TRUE(gPlainMessages.empty());
    }
    if (*c.errorBox) {
        ASSERT_EQ(host.requests().size(), 1u);
        EXPECT_EQ(host.last().kind, TMsgDlgType::Error);
        EXPECT_EQ(host.last().text, c.errorBox);
    } else {
        EXPECT_TRUE(host.requests().empty());
    }
    EXPECT_FALSE(exists(order.ResultFile));
    // A failed run has to leave the time unset. Once set it stays for later runs, as
    // DocumentTimeIsSetOnce shows, so a retry would otherwise carry the time of the failure.
    EXPECT_EQ(order.DocumentTime, 0);
}

// Template lines are separated by \r and counted from 1, and 0 means no error of that sort. The
// unknown placeholder stands after the second \r, hence VarErrInLine = 3; the broken tag stands
// after the first, hence XmlErrInLine = 2. Both messages end with the whole template text, so
// changing a template here means changing its message as well.
INSTANTIATE_TEST_SUITE_P(
    Output, RunHtmlTemplateMessages,
    ::testing::ValuesIn(std::vector<MessageCase>{
        {"NoOrder", nullptr, false, "Err #36", ""},
        {"NoTemplate", "", false, "", "Druckvorlage nicht gefunden"},
        {"UnknownPlaceholder", "<html><body>\r<p>\r<!nosuchthing/></p></body></html>", false,
         "Err #37\rXmlErrInLine = 0\rVarErrInLine = 3\runknownVar = nosuchthing\r\r"
         "<html><body>\r<p>\r<!nosuchthing/></p></body></html>",
         ""},
        {"StructuralError", "<html><body>\r<p <b>x</p></body></html>", false,
         "Err #37\rXmlErrInLine = 2\rVarErrInLine = 0\runknownVar = \r\r<html><body>\r<p <b>x</p></body></html>", ""},
        {"ConverterFails", "<html><body><p><!person.name/></p></body></html>", true, "Err #38a\rDLL error", ""},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The PDF program never answers, at its version question or at the conversion, and the user presses Cancel at its
// wait: one box says the printing was stopped, and none of the failures that follow from the stop is shown (before:
// "Err #38a DLL error", then the callers' "Error while printing" and "Err #54v1"; the order tells them it was told).
TEST_F(OutputDispatch, AStoppedConversionIsToldOnceInTheUsersWords)
{
    // Says from the first question on that Cancel was pressed, so the test needs no user and no
    // timing.
    struct StoppedPanel : IWaitPanel {
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return true; }
    };
    // The stop can only come from the panel, while the script would sleep for 600 seconds; the
    // panel therefore has to come up without delay.
    setStoppableWaitPanelDelay(0);
    setWaitPanelFactory([](const std::string&, const std::string& cancel) -> std::unique_ptr<IWaitPanel> {
        // Only a wait that offers a cancel text gets the panel. Other waits stay without one, so
        // their work is not taken for cancelled.
        if (cancel.empty())
            return nullptr;
        return std::make_unique<StoppedPanel>();
    });
    for (const bool atTheVersion : {true, false}) {
        SCOPED_TRACE(atTheVersion ? "stopped at the version question" : "stopped at the conversion");
        const std::string script = dir.path().string() + (atTheVersion ? "/hangs-at-version" : "/hangs-converting");
        // In the first pass the question --version itself hangs; in the second it is answered with
        // 0.12.6 and only the next start, the conversion, hangs. The exec replaces the shell by
        // sleep, so ending the started process ends the sleep as well instead of leaving it behind
        // as a child.
        testsupport::writeFileBytes(script, std::string("#!/bin/sh\nif [ \"$1\" = --version ]; then ") +
                                                (atTheVersion ? "exec sleep 600" : "echo 0.12.6; exit 0") +
                                                "; fi\nexec sleep 600\n");
        ::chmod(script.c_str(), 0700);
        THtmlConverterSettings settings;
        settings.programPath = script;
        setHtmlConverterSettings(&settings);
        // The host keeps its requests over both passes, so the check compares with the count taken
        // here: one box after the first pass, two after the second.
        const std::size_t boxesBefore = host.requests().size();
        gPlainMessages.clear();
        order.Template.HtmlText = "<html><body><p><!person.name/></p></body></html>";
        // A run can switch this on by itself, as the picture test below shows, and with it on the
        // converter is not asked. It is therefore set again in each pass.
        order.OwnEngine = false;
        order.ResultFile = resultIn("stopped.pdf");
        EXPECT_FALSE(RunTemplate(&order));
        EXPECT_TRUE(order.Stopped);
        // The streamed front() is evaluated only when the expectation fails, which is exactly when
        // the list has an element.
        EXPECT_TRUE(gPlainMessages.empty()) << gPlainMessages.front();
        ASSERT_EQ(host.requests().size(), boxesBefore + 1);
        EXPECT_EQ(host.last().text, "Das Drucken wurde abgebrochen.");
    }
    setWaitPanelFactory({});
    setStoppableWaitPanelDelay(-1);
}

TEST_F(OutputDispatch, AMissingTemplateIsReportedInTheUsersLanguage)
{
    // SetUp gives the order no template, so this run meets the same error as the NoTemplate row
    // above; the language is the only difference.
    LanguageScope english(lngEnglish);
    EXPECT_FALSE(RunHtmlTemplate(&order));
    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_EQ(host.last().text, "Print template not found");
}

TEST_F(OutputDispatch, APictureForcesTheOwnEngineOverAConfiguredConverter)
{
    configureFailingConverter();
    // The shipped template takes its logo from the data path, which SetUp has pointed at this
    // directory. The name logo.png therefore matters, not the name of the source file.
    std::filesystem::copy_file(std::string(CLAVORA_SOURCE_DIR) + "/tests/data/output/picture-40x30.png",
                               resultIn("logo.png"));
    useShippedTemplate("de");
    order.ResultFile = resultIn("picture.pdf");
    EXPECT_TRUE(RunHtmlTemplate(&order)) << (gPlainMessages.empty() ? "" : gPlainMessages[0]);
    // The configured converter can only fail, so the success above already shows it was passed
    // over. The test never sets OwnEngine; the run turned it on.
    EXPECT_TRUE(order.OwnEngine);
    const std::string images = runTool("pdfimages -list " + shellQuoted(order.ResultFile));
    // pdfimages prints its heading lines even for a PDF without pictures, so an empty check would
    // not do. The word with blanks on both sides is the type column of a real row.
    EXPECT_NE(images.find(" image "), std::string::npos) << images;
}

// A user's logo need not be PNG or JPEG: the program's picture source decodes what Qt reads.
TEST_F(OutputDispatch, ALogoInAnotherFormatIsDrawn)
{
    std::filesystem::copy_file(std::string(CLAVORA_SOURCE_DIR) + "/tests/data/output/picture-32x24.bmp",
                               resultIn("logo.bmp"));
    order.Template.HtmlText = "<html><body><p><!image file=\"%datapath%logo.bmp\" width=\"64\"/></p></body></html>";
    order.ResultFile = resultIn("bmp.pdf");
    // The source is installed for the whole process, so it is taken out again before the ASSERT,
    // which could leave the test early.
    installPictureSource();
    const bool made = RunHtmlTemplate(&order);
    setImageSource(nullptr);
    ASSERT_TRUE(made) << (gPlainMessages.empty() ? "" : gPlainMessages[0]);
    const std::string images = runTool("pdfimages -list " + shellQuoted(order.ResultFile));
    // 32 by 24 is the picture's own size in pixels, not the width of 64 the template asks for: the
    // pixels go into the PDF unchanged and are scaled when drawn.
    EXPECT_TRUE(std::regex_search(images, std::regex(" image +32 +24 +rgb "))) << images;
}

// Without a font for the receipt's text the road stops: no file, nothing signed or opened, and the user is told.
TEST_F(OutputDispatch, WithoutAFontNothingIsFiledSignedOrOpened)
{
    // An existing but empty directory serves as the font folder, and the cache gets a place inside
    // the test's directory as well.
    std::filesystem::create_directories(resultIn("no-fonts"));
    FontFolderScope fonts(resultIn("no-fonts"), resultIn("cache"));
    std::vector<std::string> opened;
    // A copy of the complete set of services, put back before the first expectation. The replaced
    // function refers to the local list and must not stay installed after the test.
    const TDesktopServices savedDesktop = desktopServices();
    desktopServices().openAddress = [&opened](const std::string& file) {
        opened.push_back(file);
        return true;
    };
    useShippedTemplate("de");
    order.WhatIndex = kReceiptWhatIndex;
    // Signing is asked for on purpose: an unchanged ResultState then shows that the failed output
    // skipped it.
    order.SignPad = true;
    order.ResultFile = resultIn("receipt.pdf");
    TPrintOrder* target = &order;
    const Status status = TPrintWhat_forEinzelquittung::Instance().Output(target);
    desktopServices() = savedDesktop;
    EXPECT_EQ(status, Status::Error);
    EXPECT_FALSE(exists(order.ResultFile));
    EXPECT_TRUE(opened.empty());
    // Comparing with a fresh order keeps the check right whatever the initial state is.
    EXPECT_EQ(order.ResultState, TPrintOrder().ResultState);
    ASSERT_EQ(gPlainMessages.size(), 1u);
    EXPECT_NE(gPlainMessages[0].find("Font not installed"), std::string::npos) << gPlainMessages[0];
}

TEST_F(OutputDispatch, PreviewShowsTheZeroNumberAndDrawsNone)
{
    order.RunMode = kRunEditorPreview;
    order.Template.HtmlText = "<html><body><p>Nr <!doc.documentnumber/></p></body></html>";
    order.ResultFile = resultIn("preview.pdf");
    ASSERT_TRUE(RunHtmlTemplate(&order));
    // pdftotext ends each page with a form feed, so the single \f also shows that the preview has
    // one page.
    EXPECT_EQ(runTool("pdftotext " + shellQuoted(order.ResultFile) + " -"), "Nr 0000\n\n\f");
    EXPECT_EQ(NextFormSeqNo(false), 0);
}

TEST_F(OutputDispatch, DocumentTimeIsSetOnce)
{
    order.Template.HtmlText = kSmallHtml;
    order.ResultFile = resultIn("time.pdf");
    ASSERT_TRUE(RunHtmlTemplate(&order));
    const TDateTime first = order.DocumentTime;
    // A TDateTime counts in days: 09:30 is 570 of 1440 minutes, about 0.3958. The tolerance of
    // 1e-6 day is less than a tenth of a second.
    EXPECT_NEAR(first, *encodeDate(2025, 2, 20) + (9 * 60 + 30) / (24.0 * 60), 1e-6);
    // A time taken anew an hour later would end in 0.4375 (630 / 1440); the order has to keep the
    // first one.
    clock.set(clock.now() + std::chrono::hours{1});
    ASSERT_TRUE(RunHtmlTemplate(&order));
    EXPECT_EQ(order.DocumentTime, first);
}

// The Word road with the shipped template: a .docx for OutputKind 2 holds the filled values; a PDF without
// LibreOffice shows text 208 and makes no file.
TEST_F(OutputDispatch, RunTemplateFillsTheShippedWordTemplate)
{
    order.Template.IsWord = true;
    order.Template.WordFile = std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/IssueKey.docx";
    // No ResultFile is set, so the run has to pick a temporary name itself and give it the
    // extension that fits the output kind.
    order.OutputKind = kOutputWord;
    ASSERT_TRUE(RunTemplate(&order));
    EXPECT_TRUE(order.ResultIsTemporary);
    EXPECT_EQ(std::filesystem::path(order.ResultFile).extension(), ".docx");
    EXPECT_NE(order.DocumentTime, 0);
    // A .docx is a zip archive with its text in word/document.xml. The holder's name must stand
    // there in escaped form, since a raw angle bracket would break the XML.
    TZipReader docx;
    ASSERT_TRUE(docx.open(order.ResultFile));
    std::string body;
    ASSERT_TRUE(docx.read("word/document.xml", body));
    EXPECT_NE(body.find("Müller &lt;Hausmeister&gt; &amp; Co"), std::string::npos);
    EXPECT_EQ(body.find("#Key"), std::string::npos) << "no placeholder left";

    // Afterwards the document is opened, never signed.
    const TDesktopServices savedDesktop = desktopServices();
    std::vector<std::string> opened;
    desktopServices().openAddress = [&opened](const std::string& file) {
        opened.push_back(file);
        return true;
    };
    order.SignPad = true;
    AfterOutputActions(&order);
    desktopServices() = savedDesktop;
    EXPECT_EQ(order.ResultState, kResultWordOpened);
    EXPECT_EQ(opened, std::vector<std::string>{order.ResultFile});

    const char* path = std::getenv("PATH");
    // Copied before PATH changes, because the pointer from getenv need not stay valid after
    // setenv. With only the test's directory on the path, LibreOffice cannot be found by name even
    // where it is installed.
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", dir.path().string().c_str(), 1);
    order.OutputKind = kOutputPdf;
    // The first run left its .docx name and the temporary mark in the order. Both are replaced, so
    // the check for a missing file looks at this run's path.
    order.ResultFile = resultIn("word.pdf");
    order.ResultIsTemporary = false;
    const bool made = RunTemplate(&order);
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(made);
    EXPECT_FALSE(exists(order.ResultFile));
    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_EQ(host.last().text, lngNumberedText(208));
}

// The Word road as a reader sees it: every shipped Word template, filled as .docx, opened by the real LibreOffice
// and turned into PDF; the PDF's text holds the values, umlauts as typed, and no placeholder is left.
TEST_F(OutputDispatch, FilledWordDocumentsReadBackThroughLibreOffice)
{
    if (!testsupport::sofficeInstalled())
        GTEST_SKIP() << "LibreOffice is not installed";
    // SetText takes the column first, then the row. Row 0 becomes the heading and row 1 is the one
    // listed piece, which the overview texts must show later.
    TTable listed;
    listed.SetText(0, 0, "Schlüssel");
    listed.GetRow(0)->Kind = kRowHeading;
    listed.SetText(0, 1, "Tür Süd");
    struct Made {
        std::string language, name, docx;
    };
    std::vector<Made> made;
    for (const char* language : {"de", "en"})
        for (const char* name : {"IssueKey", "ReturnKey", "Lost", "HandoverOverview", "ReturnOverview"}) {
            const bool overview = std::string_view(name).ends_with("Overview");
            order.Template.IsWord = true;
            order.Template.WordFile =
                std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/" + language + "/Templates/" + name + ".docx";
            order.OutputKind = kOutputWord;
            // Both languages use the same template names and the results share one directory, so
            // the language has to be part of the file name.
            order.ResultFile = resultIn(std::string(language) + "_" + name + ".docx");
            // The table is a local variable, so the order may neither delete it nor keep pointing
            // at it. It is taken back right after the run, before the ASSERT that could leave the
            // test.
            TPrintOrder::SetList(&order, overview ? &listed : nullptr, false);
            const bool filled = RunTemplate(&order);
            TPrintOrder::SetList(&order, nullptr, false);
            ASSERT_TRUE(filled) << language << " " << name;
            made.push_back({language, name, order.ResultFile});
        }
    testsupport::TempDir temp;
    // Two languages with five templates each make ten documents, converted in one call after the
    // loop.
    std::vector<std::string> files;
    for (const Made& m : made)
        files.push_back(m.docx);
    ASSERT_TRUE(testsupport::sofficeConvert(temp, "pdf", files, temp.file("pdf")));

    // Matches a placeholder left unfilled: #Key# is found, while a lone # or one followed by a
    // digit is not.
    const std::regex placeholder("#[A-Za-z][A-Za-z0-9_.:]*#");
    for (const Made& m : made) {
        // LibreOffice keeps the base name and changes the extension, so de_Lost.docx is looked for
        // as pdf/de_Lost.pdf.
        const std::string pdf = temp.file("pdf/" + m.language + "_" + m.name + ".pdf");
        ASSERT_TRUE(exists(pdf)) << pdf;
        const std::string text = runTool("pdftotext -enc UTF-8 " + shellQuoted(pdf) + " -");
        const bool overview = m.name.ends_with("Overview");
        std::vector<std::string> values{"Müller <Hausmeister> & Co", "Haustechnik", "20.02.2025"};
        // An overview shows the rows of its list, the other receipts the copy handed over, so each
        // sort is searched for its own value.
        values.emplace_back(overview ? "Tür Süd" : "S1-07");
        for (const std::string& value : values)
            EXPECT_NE(text.find(value), std::string::npos) << m.docx << " lacks " << value << ":\n" << text;
        std::smatch left;
        EXPECT_FALSE(std::regex_search(text, left, placeholder)) << m.docx << ": " << left.str(0);
    }
}

// The golden field is a file name below tests/data/output and holds the complete pdftotext output,
// blank lines and form feeds included.
struct ReceiptCase {
    const char* name;
    const char* language;
    const char* templateName;
    const char* golden;
};

class ReceiptEndToEnd : public OutputDispatch, public ::testing::WithParamInterface<ReceiptCase>
{
};

// The issue receipt from the shipped template to the PDF's text: names as typed, the first receipt number, A4.
TEST_P(ReceiptEndToEnd, MatchesTheGoldenText)
{
    const ReceiptCase& c = GetParam();
    // The program's language is set apart from the template's. Both have to match the row, or
    // words filled in by the program would differ from the golden text.
    LanguageScope scope(std::string_view(c.language) == "de" ? lngGerman : lngEnglish);
    useShippedTemplate(c.language, c.templateName);
    // The returned pieces as the protocol lists them: three keys and a key ring.
    TTable returned;
    // The first row holds the headings. The names carry square and angle brackets and an
    // ampersand, which must come out as typed, and the key ring has an empty cell in the middle
    // column.
    const std::vector<std::vector<std::string>> rows{{"Schlüssel", "Schließanlage", "Anzahl"},
                                                     {"S1 [blau]", "Hauptanlage", "1"},
                                                     {"S2 <Keller>", "Hauptanlage", "2"},
                                                     {"S3 & S4", "Nebenanlage", "1"},
                                                     {"Bund R", "", "1"}};
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t col = 0; col < rows[r].size(); ++col)
            returned.SetText(static_cast<int>(col), static_cast<int>(r), rows[r][col]);
    // Only the return overview gets the list and its own transfer mode. The issue and loss
    // templates run with tmIssue as SetUp left it.
    if (std::string_view(c.templateName) == "ReturnOverview") {
        order.TransferMode = tmReturnOverview;
        TPrintOrder::SetList(&order, &returned, false);
    }
    order.ResultFile = resultIn("receipt.pdf");
    const bool made = RunTemplate(&order);
    TPrintOrder::SetList(&order, nullptr, false);
    ASSERT_TRUE(made) << (gPlainMessages.empty() ? "" : gPlainMessages[0]);
    EXPECT_TRUE(gPlainMessages.empty());

    const std::string text = runTool("pdftotext " + shellQuoted(order.ResultFile) + " -");
    const std::string golden = std::string(CLAVORA_SOURCE_DIR) + "/tests/data/output/" + c.golden;
    // With the variable set, even to an empty value, the golden file is rewritten before it is
    // read, so the comparison below passes. The changed file then has to be read by a person
    // before it is kept.
    if (std::getenv("CLAVORA_UPDATE_GOLDEN"))
        testsupport::writeFileBytes(golden, text);
    EXPECT_EQ(text, testsupport::readFileBytes(golden));

    const std::string fonts = runTool("pdffonts " + shellQuoted(order.ResultFile));
    std::istringstream lines(fonts);
    std::string line;
    int fontLines = 0;
    // pdffonts prints two heading lines first; each further line that is not empty describes one
    // font. The count afterwards makes sure the loop has really looked at a font.
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2 || line.empty())
            continue;
        ++fontLines;
        EXPECT_NE(line.find("TrueType"), std::string::npos) << line;
        EXPECT_NE(line.find(" yes "), std::string::npos) << "embedded: " << line;
    }
    EXPECT_GT(fontLines, 0) << fonts;

    const std::string info = runTool("pdfinfo " + shellQuoted(order.ResultFile));
    // pdfinfo pads its labels to a fixed width, hence the row of blanks. The line break after the
    // 1 keeps a count such as 11 from matching.
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}

INSTANTIATE_TEST_SUITE_P(Output, ReceiptEndToEnd,
                         ::testing::ValuesIn(std::vector<ReceiptCase>{
                             {"IssueGerman", "de", "IssueKey", "IssueKey.de.golden.txt"},
                             {"IssueEnglish", "en", "IssueKey", "IssueKey.en.golden.txt"},
                             {"ReturnOverviewGerman", "de", "ReturnOverview", "ReturnOverview.de.golden.txt"},
                             {"ReturnOverviewEnglish", "en", "ReturnOverview", "ReturnOverview.en.golden.txt"},
                             {"LostGerman", "de", "Lost", "Lost.de.golden.txt"},
                             {"LostEnglish", "en", "Lost", "Lost.en.golden.txt"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The loss receipt is signed by two people one below the other: each caption stands on a line of its own in the
// page's layout, the receiver's below the other.
TEST_F(OutputDispatch, TheLossReceiptPutsEachSignatureCaptionOnALineOfItsOwn)
{
    struct Case {
        const char* language;
        const char* first;
        const char* second;
    };
    for (const Case& c : {Case{"de", "Unterschrift Empfänger", "Unterschrift Annehmender"},
                          Case{"en", "Signature of recipient", "Signature of receiver"}}) {
        SCOPED_TRACE(c.language);
        LanguageScope scope(std::string_view(c.language) == "de" ? lngGerman : lngEnglish);
        useShippedTemplate(c.language, "Lost");
        order.ResultFile = resultIn(std::string("lost-") + c.language + ".pdf");
        ASSERT_TRUE(RunTemplate(&order));
        // The option -layout keeps what stands side by side on one text line. Two captions next to
        // each other would thus get the same line number and fail the last check.
        const std::string text = runTool("pdftotext -layout " + shellQuoted(order.ResultFile) + " -");
        std::istringstream lines(text);
        // -1 stands for "not found". A missing second caption stays at -1 and so fails the
        // comparison as well.
        int lineOfFirst = -1, lineOfSecond = -1;
        std::string line;
        for (int n = 0; std::getline(lines, line); ++n) {
            if (line.find(c.first) != std::string::npos)
                lineOfFirst = n;
            if (line.find(c.second) != std::string::npos)
                lineOfSecond = n;
        }
        ASSERT_GE(lineOfFirst, 0) << text;
        EXPECT_GT(lineOfSecond, lineOfFirst) << text;
    }
}

// A holder named with one unbroken word of 300 characters: the receipt's page shows the whole name, wrapped inside
// its column with a hyphen at each line's end, and nothing of the page runs past its right edge.
TEST_F(OutputDispatch, AReceiptKeepsAHoldersVeryLongNameWholeOnThePage)
{
    // 1 + 298 + 1 = 300 characters, though 301 bytes, as the Ö takes two in UTF-8. The special
    // first and last letters show that neither end of the name was cut off.
    const std::string name = "Ö" + std::string(298, 'x') + "Z";
    order.GetValuesSampler(&order)->RecordOfKind[5] = named(5, name);
    for (const auto& [language, templateName] : {std::pair{"de", "IssueKey"}, std::pair{"en", "Lost"}}) {
        SCOPED_TRACE(templateName);
        LanguageScope scope(std::string_view(language) == "de" ? lngGerman : lngEnglish);
        useShippedTemplate(language, templateName);
        order.ResultFile = resultIn(std::string(templateName) + ".pdf");
        ASSERT_TRUE(RunTemplate(&order));
        const std::string boxes = runTool("pdftotext -enc UTF-8 -bbox " + shellQuoted(order.ResultFile) + " -");
        std::smatch page;
        // The option -bbox writes the page's size and, for each word, its box and text, so
        // positions can be checked as numbers.
        ASSERT_TRUE(std::regex_search(boxes, page, std::regex(R"re(<page width="([0-9.]+)")re"))) << boxes;
        const double pageWidth = std::stod(page[1]);
        // The groups are the left edge, the right edge and the word's text; the vertical values
        // are matched but not kept.
        const std::regex word(
            R"re(<word xMin="([0-9.-]+)" yMin="[0-9.-]+" xMax="([0-9.-]+)" yMax="[0-9.-]+">([^<]*)</word>)re");
        std::string words;
        for (auto w = std::sregex_iterator(boxes.begin(), boxes.end(), word); w != std::sregex_iterator(); ++w) {
            EXPECT_GE(std::stod((*w)[1]), 0) << (*w)[0];
            EXPECT_LE(std::stod((*w)[2]), pageWidth) << (*w)[0];
            // Each piece ending inside the name shows a hyphen; joined, the pieces give the name.
            const std::string piece = (*w)[3].str();
            // "Öxx-", "xxx-" and "xxZ" join to "ÖxxxxxxxZ". The other words of the page are joined
            // in too, so the name is searched for in the result and not compared with it.
            words += piece.ends_with("-") ? piece.substr(0, piece.size() - 1) : piece;
        }
        EXPECT_NE(words.find(name), std::string::npos) << boxes;
        EXPECT_NE(runTool("pdfinfo " + shellQuoted(order.ResultFile)).find("Pages:           1\n"), std::string::npos);
    }
}

// A loan or return overview of many keys: whatever the number of keys, the signature lines stand on the page of
// "Handled by" and of the list's last row, and every page names the receipt's number and person and the list's
// columns.
TEST_F(OutputDispatch, AReceiptsSignaturesStandWithItsLastRows)
{
    struct Case {
        const char* language;
        const char* templateName;
        TransferModeType mode;
        const char* handledBy;
        const char* signature;
        const char* number;
    };
    for (const Case& c :
         {Case{"de", "HandoverOverview", tmIssueOverview, "Bearbeitet von", "Unterschrift Empfänger", "Beleg-Nr."},
          Case{"en", "ReturnOverview", tmReturnOverview, "Handled by", "Signature of returner", "Receipt no."}}) {
        LanguageScope scope(std::string_view(c.language) == "de" ? lngGerman : lngEnglish);
        useShippedTemplate(c.language, c.templateName);
        order.TransferMode = c.mode;
        // The counts around the one whose last row ends the first page.
        for (int keys = 24; keys <= 38; ++keys) {
            SCOPED_TRACE(std::string(c.templateName) + " " + std::to_string(keys));
            TTable listed;
            listed.SetText(0, 0, "Schlüsselname");
            listed.SetText(1, 0, "Anlage");
            listed.GetRow(0)->Kind = kRowHeading;
            for (int k = 1; k <= keys; ++k) {
                listed.SetText(0, k, "Taste-" + std::to_string(k));
                listed.SetText(1, k, "Hauptanlage");
            }
            // The table lives for one pass of the loop only, so the list is taken back straight
            // after the run and before the ASSERT.
            TPrintOrder::SetList(&order, &listed, false);
            order.ResultFile = resultIn("overview.pdf");
            const bool made = RunTemplate(&order);
            TPrintOrder::SetList(&order, nullptr, false);
            ASSERT_TRUE(made);
            const std::string info = runTool("pdfinfo " + shellQuoted(order.ResultFile));
            std::smatch pagesFound;
            ASSERT_TRUE(std::regex_search(info, pagesFound, std::regex("Pages: +(\\d+)")));
            const int pages = std::stoi(pagesFound[1]);
            std::string receipt;
            for (int page = 1; page <= pages; ++page) {
                const std::string n = std::to_string(page);
                // Setting first and last page to the same number yields the text of that page
                // alone, so a hit cannot come from a neighbouring page.
                const std::string text = runTool("pdftotext -enc UTF-8 -layout -f " + n + " -l " + n + " " +
                                                 shellQuoted(order.ResultFile) + " -");
                std::smatch number;
                ASSERT_TRUE(std::regex_search(text, number, std::regex(std::string(c.number) + " +(\\d+)")))
                    << "page " << page << " names no receipt:\n"
                    << text;
                // The number is not known beforehand: the one on page 1 is taken, and each later
                // page has to repeat it.
                if (page == 1)
                    receipt = number[1];
                EXPECT_EQ(number[1], receipt) << "page " << page;
                EXPECT_NE(text.find("Müller <Hausmeister> & Co"), std::string::npos) << "page " << page;
                EXPECT_NE(text.find("Schlüsselname"), std::string::npos) << "page " << page << " names no column";
                const bool signs = text.find(c.signature) != std::string::npos;
                // Checks both directions: the signature must be on the last page and must be
                // absent from the pages before it. The line with "Handled by" follows the same
                // rule.
                EXPECT_EQ(signs, page == pages) << "page " << page;
                EXPECT_EQ(text.find(c.handledBy) != std::string::npos, page == pages) << "page " << page;
                if (signs) {
                    // The blank ends the number, so for 24 keys exactly "Taste-24 " is looked for.
                    // It is there because the second column follows on the same line.
                    EXPECT_NE(text.find("Taste-" + std::to_string(keys) + " "), std::string::npos)
                        << "the signatures without the list's last row:\n"
                        << text;
                }
            }
        }
    }
    // A single receipt whose remark runs over a page: its second page names the receipt and the person too.
    LanguageScope scope(lngGerman);
    useShippedTemplate("de", "IssueKey");
    order.TransferMode = tmIssue;
    // 900 numbered words, 9790 characters with their blanks, are more than one page holds.
    std::string remark;
    for (int word = 0; word < 900; ++word)
        remark += "Vermerk" + std::to_string(word) + " ";
    TPrintOrder::GetValuesSampler(&order)->Values.setValue("handover.remark", remark);
    order.ResultFile = resultIn("issue.pdf");
    ASSERT_TRUE(RunTemplate(&order));
    const std::string info = runTool("pdfinfo " + shellQuoted(order.ResultFile));
    ASSERT_EQ(info.find("Pages:           1\n"), std::string::npos) << "the remark runs over a page";
    for (int page = 2; info.find("Pages:           " + std::to_string(page) + "\n") == std::string::npos; ++page) {
        ASSERT_LT(page, 10);
        const std::string n = std::to_string(page);
        const std::string text =
            runTool("pdftotext -enc UTF-8 -layout -f " + n + " -l " + n + " " + shellQuoted(order.ResultFile) + " -");
        EXPECT_NE(text.find("Beleg-Nr."), std::string::npos) << "page " << n << ":\n" << text;
        EXPECT_NE(text.find("Müller <Hausmeister> & Co"), std::string::npos) << "page " << n;
    }
}

// The two flags pick what is passed: no order, a bare order, or the fixture's order with its
// filled sampler. The expected names begin with the date pinned in SetUp.
struct NameCase {
    const char* name;
    bool nilOrder;
    bool withSampler;
    TransferModeType mode;
    const char* expected;
};

class DefaultDocumentNames : public OutputDispatch, public ::testing::WithParamInterface<NameCase>
{
};

// The full name in its parts: date, holder, key system, key, copy and the word for the transfer
// mode. Blanks separate the parts, which is why blanks inside the holder's name become
// underscores. A part without a value drops out together with its blank: with no sampler, tmReturn
// leaves "2025-02-20 Rücknahme", and tmReturnOverview, which adds no word there, leaves the date
// alone.
TEST_P(DefaultDocumentNames, JoinTheirParts)
{
    const NameCase& c = GetParam();
    // A fresh order whose sampler was never fetched or filled, unlike the fixture's order.
    TPrintOrder bare;
    TPrintOrder& target = c.withSampler ? order : bare;
    target.TransferMode = c.mode;
    EXPECT_EQ(DefaultDocumentName(c.nilOrder ? nullptr : &target), c.expected);
}

// The holder's "<", ">" and "&" are no file-name characters and give way to look-alikes.
INSTANTIATE_TEST_SUITE_P(Output, DefaultDocumentNames,
                         ::testing::ValuesIn(std::vector<NameCase>{
                             {"NilOrder", true, false, tmNone, "2025-02-20"},
                             {"NoSamplerKindNone", false, false, tmNone, "2025-02-20"},
                             {"NoSamplerReturn", false, false, tmReturn, "2025-02-20 Rücknahme"},
                             {"NoSamplerOverview", false, false, tmReturnOverview, "2025-02-20"},
                             {"IssueReceipt", false, true, tmIssue,
                              "2025-02-20 Müller_\uFE64Hausmeister\uFE65_&_Co Hauptanlage S1 S1-07 Ausgabe"},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
