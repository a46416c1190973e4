// The external converter road of the HTML-to-PDF driver: which converter is chosen, the library road through the
// helper program (with a fake library that logs each call and setting) and the program road (with a fake
// wkhtmltopdf script that writes down its arguments), their failures, the temporary files and the status log.
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "output/ConverterProcess.h"
#include "output/HtmlConverter.h"
#include "output/HtmlToPdfRoads.h"
#include "output/PrintSettingsUnit.h"
#include "output/wkhtmltox/WkHtmlToXDynamic.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Has the form of a SHA-256 written in hex: 64 characters, each a hex digit. The road choice is
// content with that form. As the digest of a concrete library it is wrong, and the test of the
// refused library uses it for exactly that.
const std::string kDigest(64, 'a');

// Splits at line feeds and keeps empty lines in between, while a closing line feed adds no empty
// last element: "a\n\nb\n" gives three elements, an empty text gives none. The exact counts and
// list comparisons in the tests rest on this.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// One settings record and the road it must lead to.
struct RoadCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    THtmlConverterSettings settings;
    THtmlConverterRoad road;
};

// No test creates these paths, so the cases pin a choice made on the form of the settings alone. A
// library without a well-formed digest counts as not configured: with the three-character "abc"
// the choice moves on to the program, and with 63 times 'a' plus 'g' (right length, wrong
// character) and no program nothing is left. The table copies kDigest while it is initialised, so
// kDigest must stay defined above it.
const RoadCase kRoads[] = {
    {"NothingConfigured", {}, THtmlConverterRoad::None},
    {"LibraryWithDigest", {"/opt/wk/libwkhtmltox.so", kDigest, -1, "", ""}, THtmlConverterRoad::Library},
    {"LibraryBeforeProgram",
     {"/opt/wk/libwkhtmltox.so", kDigest, -1, "/usr/bin/wkhtmltopdf", ""},
     THtmlConverterRoad::Library},
    {"LibraryWithoutDigestIsClosed", {"/opt/wk/libwkhtmltox.so", "", -1, "", ""}, THtmlConverterRoad::None},
    {"ShortDigestIsNoDigest",
     {"/opt/wk/libwkhtmltox.so", "abc", -1, "/usr/bin/wkhtmltopdf", ""},
     THtmlConverterRoad::Program},
    {"DigestWithNonHexDigit",
     {"/opt/wk/libwkhtmltox.so", std::string(63, 'a') + "g", -1, "", ""},
     THtmlConverterRoad::None},
    {"RelativeLibraryPath", {"libwkhtmltox.so", kDigest, -1, "", ""}, THtmlConverterRoad::None},
    {"Program", {"", "", -1, "/usr/bin/wkhtmltopdf", ""}, THtmlConverterRoad::Program},
    {"RelativeProgramPath", {"", "", -1, "wkhtmltopdf", ""}, THtmlConverterRoad::None},
};

class ConverterRoadTest : public ::testing::TestWithParam<RoadCase>
{
};

TEST_P(ConverterRoadTest, Choice)
{
    EXPECT_EQ(chooseHtmlConverterRoad(GetParam().settings), GetParam().road);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConverterRoadTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives each test its own directory, status log and scripted dialogs, and a print order that
// already names a result file. A test then calls useLibrary() or useProgram() to pick the road,
// converts, and reads back what the fake converter wrote down.
class ConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is reached through a global pointer. The old value is kept so that TearDown can
        // put it back before the member statusLog is destroyed; otherwise the pointer would
        // dangle.
        m_previousLog = gStatusLog;
        gStatusLog = &statusLog;
        ::setenv("FAKE_WKHTMLTOX_LOG", callLog.c_str(), 1);
        // An absolute path, which the driver asks for. Tests of other result names overwrite or
        // clear it.
        order.ResultFile = temp.file("out.pdf");
    }
    void TearDown() override
    {
        // The settings live outside the fixture and name files in this test's own directory, so
        // they must not reach the next test.
        setHtmlConverterSettings(nullptr);
        gStatusLog = m_previousLog;
        // The environment belongs to the whole process and is inherited by the programs it starts,
        // so a left-over variable would steer the fake library in later tests. Unsetting one that
        // was never set is no error.
        for (const char* name : {"FAKE_WKHTMLTOX_LOG", "FAKE_WKHTMLTOX_CONVERT", "FAKE_WKHTMLTOX_INIT"})
            ::unsetenv(name);
    }

    // Sets up the library road with a private copy of the fake library and a digest that fits it.
    // A test that wants a refusal changes the digest afterwards.
    void useLibrary()
    {
        const std::string library = temp.file("libwkhtmltox.so");
        const std::string bytes = testsupport::readFileBytes(FAKE_WKHTMLTOX_LIB);
        testsupport::writeFileBytes(library, bytes);
        THtmlConverterSettings settings;
        settings.libraryPath = library;
        // Computed from the very bytes just written, so a rebuilt fake library needs no new
        // constant here.
        settings.librarySha256 = wkHtmlToXDynamic::sha256Hex(bytes);
        settings.helperPath = WKHTMLTOX_HELPER;
        setHtmlConverterSettings(&settings);
    }

    // A wkhtmltopdf stand-in: answers --version with the given text, writes every argument and its
    // QT_QPA_PLATFORM on a line of args.txt, writes a stub PDF to its last argument and ends with the exit code.
    void useProgram(const std::string& version, int exitCode = 0, bool writesPdf = true)
    {
        // The script is put together from pieces. The version and the path of args.txt stand in
        // single quotes, so neither may contain one. The --version branch exits before anything is
        // written, so args.txt only tells of conversion runs. The empty loop "for out" leaves the
        // last argument in $out, the place of the result file; without writesPdf that file is not
        // touched.
        const std::string script = temp.file("wkhtmltopdf");
        testsupport::writeFileBytes(script, "#!/bin/sh\n"
                                            "if [ \"$1\" = --version ]; then echo '" +
                                                version +
                                                "'; exit 0; fi\n"
                                                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                                argsFile +
                                                "'; done\n"
                                                "printf 'QT_QPA_PLATFORM=%s\\n' \"$QT_QPA_PLATFORM\" >> '" +
                                                argsFile +
                                                "'\n"
                                                "for out; do :; done\n" +
                                                (writesPdf ? "printf '%%PDF-1.4\\n' > \"$out\"\n" : "") + "exit " +
                                                std::to_string(exitCode) + "\n");
        ::chmod(script.c_str(), 0700);
        THtmlConverterSettings settings;
        // No library is named, so the choice falls on the program.
        settings.programPath = script;
        setHtmlConverterSettings(&settings);
    }

    // The entries of the driver's routine.
    std::vector<const TStatusEntry*> convertEntries() const
    {
        // Collects pointers into statusLog, so take the list after the conversion and fetch it
        // again after another one.
        std::vector<const TStatusEntry*> out;
        for (int i = 0; i < statusLog.count(); ++i)
            if (statusLog.entry(i).functionName == "convertHtmlFileToPdf()")
                out.push_back(&statusLog.entry(i));
        return out;
    }

    // The page files the fake library was given.
    std::vector<std::string> pageFiles() const
    {
        std::vector<std::string> out;
        // A matching line reads "set_object_setting", the object number, "page" and the path,
        // parted by tabs; the path is what follows the last tab. The tabs on both sides of "page"
        // keep out values such as "[page]/[topage]".
        for (const std::string& line : lines(testsupport::readFileBytes(callLog)))
            if (line.rfind("set_object_setting\t", 0) == 0 && line.find("\tpage\t") != std::string::npos)
                out.push_back(line.substr(line.rfind('\t') + 1));
        return out;
    }

    // Must stay the first member: the initialisers of callLog and argsFile already ask it for
    // paths.
    testsupport::TempDir temp;
    std::string callLog = temp.file("calls.log");
    std::string argsFile = temp.file("args.txt");
    TStatusMsgList statusLog;
    // Stands before dialogScope, which holds its address. Members are destroyed in reverse order,
    // so the scope ends while the host still exists.
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
    TPrintOrder order;

private:
    TStatusMsgList* m_previousLog = nullptr;
};

// Pins the complete conversation with the library. Three texts go in, but the empty one in the
// middle gives no page, so two objects come out.
TEST_F(ConverterTest, LibraryRoadCallsAndSettingsInOrder)
{
    useLibrary();
    order.Landscape = true;
    order.OwnMargins = true;
    // The four values are left, right, top and bottom, as the expected lines below show: 22
    // becomes margin.left, 15 margin.right, 16 margin.top and 17 margin.bottom, each with "mm"
    // added.
    order.Template.margins = {"22", "15", "16", "17"};
    const std::vector<std::string> texts{"<html>eins</html>", "", "<html>zwei</html>"};
    ASSERT_TRUE(ConvertHtmlTextsToPdf(&texts, &order));
    EXPECT_FALSE(order.ResultIsTemporary);
    EXPECT_EQ(testsupport::readFileBytes(order.ResultFile).rfind("%PDF", 0), 0u);

    // The page files get names the test cannot foresee, so they are taken from the log and put
    // into the expected lines. The count is asserted first because both pages are indexed below.
    const std::vector<std::string> pages = pageFiles();
    ASSERT_EQ(pages.size(), 2u);
    std::vector<std::string> expected{
        // The probe, then the conversion run: each loads and initialises the library once.
        "loaded",
        "init\t0",
        "loaded",
        "init\t0",
        "create_global_settings",
        "set_global_setting\tout\t" + order.ResultFile,
        "set_global_setting\tdpi\t300",
        "set_global_setting\tuseCompression\ttrue",
        "set_global_setting\timageDPI\t300",
        "set_global_setting\timageQuality\t90",
        "set_global_setting\torientation\tLandscape",
        "set_global_setting\tmargin.left\t22mm",
        "set_global_setting\tmargin.right\t15mm",
        "set_global_setting\tmargin.top\t16mm",
        "set_global_setting\tmargin.bottom\t17mm",
        "create_converter"};
    // The fake library numbers its objects from 1 while the vector of pages starts at 0, hence
    // pages[object - 1].
    for (int object = 1; object <= 2; ++object) {
        const std::string id = std::to_string(object) + "\t";
        const std::vector<std::string> objectLines{"create_object_settings\t" + std::to_string(object),
                                                   "set_object_setting\t" + id + "page\t" + pages[object - 1],
                                                   "page_content\t" + id +
                                                       (object == 1 ? "<html>eins</html>" : "<html>zwei</html>"),
                                                   "set_object_setting\t" + id + "web.enableJavascript\tfalse",
                                                   "set_object_setting\t" + id + "load.blockLocalFileAccess\tfalse",
                                                   "set_object_setting\t" + id + "header.fontSize\t10",
                                                   "set_object_setting\t" + id + "header.left\t[title]",
                                                   "set_object_setting\t" + id + "header.right\t[date]",
                                                   "set_object_setting\t" + id + "header.spacing\t2",
                                                   "set_object_setting\t" + id + "footer.right\t[page]/[topage]",
                                                   "set_object_setting\t" + id + "footer.spacing\t2",
                                                   "add_object\t" + id + "(null)"};
        expected.insert(expected.end(), objectLines.begin(), objectLines.end());
    }
    // The clean-up belongs to the sequence: the converter goes first, then the global settings,
    // then the settings of each object.
    for (const char* line : {"convert", "destroy_converter", "destroy_global_settings", "destroy_object_settings\t1",
                             "destroy_object_settings\t2"})
        expected.emplace_back(line);
    // Compares the whole log, so an extra, missing or swapped call fails as well as a wrong value.
    EXPECT_EQ(lines(testsupport::readFileBytes(callLog)), expected);

    // The page files have absolute paths and end in .htm, and they are gone once the conversion
    // has returned.
    for (const std::string& page : pages) {
        EXPECT_EQ(page.substr(page.size() - 4), ".htm");
        EXPECT_EQ(page.front(), '/');
        EXPECT_FALSE(std::filesystem::exists(page)) << page;
    }
    const auto entries = convertEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->level, 0);
    EXPECT_EQ(entries[0]->code, Status::Ok);
    EXPECT_EQ(entries[0]->info, order.ResultFile);
    EXPECT_TRUE(WkHtmlToXLoaded());
}

// An empty header has to reach the library as an empty value instead of being left out.
TEST_F(ConverterTest, EmptyHeaderIsPassedAsAnEmptyValueAndPortraitIsDefault)
{
    useLibrary();
    order.HeaderLeft.clear();
    ASSERT_TRUE(ConvertHtmlToPdfWithLibrary("<html>x</html>", &order));
    const std::string calls = testsupport::readFileBytes(callLog);
    // The tab is followed directly by the line feed: the setting was passed and its value is
    // empty.
    EXPECT_NE(calls.find("set_object_setting\t1\theader.left\t\n"), std::string::npos);
    EXPECT_NE(calls.find("set_global_setting\torientation\tPortrait\n"), std::string::npos);
}

TEST_F(ConverterTest, EmptyResultFileBecomesATemporaryPdf)
{
    useLibrary();
    // With no name given the driver makes one up and writes it back into the order, where the
    // checks below read it.
    order.ResultFile.clear();
    ASSERT_TRUE(ConvertHtmlToPdfWithLibrary("<html>x</html>", &order));
    EXPECT_TRUE(order.ResultIsTemporary);
    EXPECT_EQ(order.ResultFile.substr(order.ResultFile.size() - 4), ".pdf");
    EXPECT_EQ(testsupport::readFileBytes(order.ResultFile).rfind("%PDF", 0), 0u);
    // A temporary result must still exist for the caller, so it is only noted for deletion later.
    const std::vector<std::string> pending = pendingDeletions();
    EXPECT_NE(std::find(pending.begin(), pending.end(), order.ResultFile), pending.end());
    // The test deletes the file itself and then takes it off the list, so that no entry for it
    // stays behind in the process.
    std::filesystem::remove(order.ResultFile);
    forgetDeleteLater(order.ResultFile);
}

TEST_F(ConverterTest, FailedConversionIsLoggedAndTheHtmlFilesAreDeleted)
{
    useLibrary();
    ::setenv("FAKE_WKHTMLTOX_CONVERT", "0", 1);
    EXPECT_FALSE(ConvertHtmlToPdfWithLibrary("<html>x</html>", &order));
    const auto entries = convertEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->level, 3);
    EXPECT_EQ(entries[0]->code, Status::Error);
    EXPECT_EQ(entries[0]->info, order.ResultFile);
    // Also guards the index in the next line; the page must have reached the library and still be
    // gone after the failure.
    ASSERT_EQ(pageFiles().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(pageFiles()[0]));
}

// An empty name and a file that does not exist both give no page. With nothing left to convert,
// the driver logs the failure and stops.
TEST_F(ConverterTest, MissingPageFilesGiveAFailureEntryWithoutConversion)
{
    useLibrary();
    const std::vector<std::string> files{"", temp.file("gone.htm")};
    EXPECT_FALSE(convertHtmlFileToPdf(&files, &order));
    // Looks only for the first call of a conversion, since the probe may already have logged its
    // loading and initialising.
    EXPECT_EQ(testsupport::readFileBytes(callLog).find("create_global_settings"), std::string::npos);
    const auto entries = convertEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->code, Status::Error);
}

TEST_F(ConverterTest, RefusedLibraryIsShownWithItsPathAndNothingIsConverted)
{
    useLibrary();
    // Starts from the settings useLibrary() made and spoils only the digest. It keeps its valid
    // form, so the library road is still chosen and the refusal comes from comparing it with the
    // file.
    THtmlConverterSettings settings = htmlConverterSettings();
    settings.librarySha256 = kDigest;
    setHtmlConverterSettings(&settings);
    EXPECT_FALSE(ConvertHtmlToPdfWithLibrary("<html>x</html>", &order));
    EXPECT_FALSE(WkHtmlToXLoaded());
    // Not even "loaded" was written, so no code of the refused library ran.
    EXPECT_EQ(testsupport::readFileBytes(callLog), "");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find(settings.libraryPath), std::string::npos);
    // The loader's entry comes back from the helper; the driver adds none for a library that is not available.
    ASSERT_EQ(statusLog.count(), 1);
    EXPECT_EQ(statusLog.entry(0).code, Status::DllNotFound);
    EXPECT_EQ(statusLog.entry(0).functionName, "wkHtmlToXDynamic.initDLL()");
    EXPECT_EQ(statusLog.entry(0).info, settings.libraryPath);
}

// Five calls that must answer false without a status entry: no converter, a relative result path,
// no file list, no order, and a program that does not exist.
TEST_F(ConverterTest, NoConverterOrNoValidResultFileGivesFalseWithoutEntry)
{
    // The page file really exists, so the refusals below cannot come from a missing page.
    const std::vector<std::string> files{temp.file("a.htm")};
    testsupport::writeFileBytes(files[0], "<html>x</html>");
    THtmlConverterSettings none;
    setHtmlConverterSettings(&none);
    EXPECT_FALSE(convertHtmlFileToPdf(&files, &order));

    useProgram("wkhtmltopdf 0.12.6");
    order.ResultFile = "relative.pdf";
    EXPECT_FALSE(convertHtmlFileToPdf(&files, &order));
    EXPECT_FALSE(convertHtmlFileToPdf(nullptr, &order));
    EXPECT_FALSE(convertHtmlFileToPdf(&files, nullptr));

    // The path is absolute and therefore well-formed, but there is nothing to start behind it.
    THtmlConverterSettings missing;
    missing.programPath = temp.file("no-such-program");
    setHtmlConverterSettings(&missing);
    order.ResultFile = temp.file("out.pdf");
    EXPECT_FALSE(convertHtmlFileToPdf(&files, &order));
    // Counted once at the end, over all the calls above.
    EXPECT_EQ(statusLog.count(), 0);
    EXPECT_FALSE(std::filesystem::exists(argsFile));
}

// The 23 arguments expected for a landscape page with the margins 22, 15, 16 and 17. The input is
// the last but one, at index 21, and the output comes last, where the script looks for it.
std::vector<std::string> programArguments(const std::string& input, const std::string& output)
{
    return {"--quiet",
            "--encoding",
            "utf-8",
            "--orientation",
            "Landscape",
            "--margin-top",
            "16mm",
            "--margin-right",
            "15mm",
            "--margin-bottom",
            "17mm",
            "--margin-left",
            "22mm",
            "--dpi",
            "300",
            "--image-dpi",
            "300",
            "--image-quality",
            "90",
            "--disable-javascript",
            "--enable-local-file-access",
            input,
            output};
}

TEST_F(ConverterTest, ProgramRoadRunsWkHtmlToPdfWithAnArgumentVector)
{
    useProgram("wkhtmltopdf 0.12.6");
    order.Landscape = true;
    order.OwnMargins = true;
    order.Template.margins = {"22", "15", "16", "17"};
    // A header with shell syntax stays one plain argument (and this build draws no header anyway).
    order.HeaderLeft = "$(touch " + temp.file("pwned") + ")";
    ASSERT_TRUE(ConvertHtmlToPdfWithLibrary("<html>Grüße</html>", &order));

    std::vector<std::string> args = lines(testsupport::readFileBytes(argsFile));
    // The 23 arguments and the line for QT_QPA_PLATFORM. Asserted first, as index 21 is read next.
    ASSERT_EQ(args.size(), 24u);
    const std::string input = args[21];
    EXPECT_EQ(input.front(), '/');
    EXPECT_EQ(input.substr(input.size() - 4), ".htm");
    EXPECT_FALSE(std::filesystem::exists(input));
    std::vector<std::string> expected = programArguments(input, order.ResultFile);
    expected.push_back("QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(args, expected);
    // The file would exist if a shell had carried out the header text on the way.
    EXPECT_FALSE(std::filesystem::exists(temp.file("pwned")));
    const auto entries = convertEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->code, Status::Ok);
}

// The road reads the answer to --version: only with "with patched qt" in it are the header and
// footer options passed. The plain version of the test before gets none.
TEST_F(ConverterTest, ProgramWithPatchedQtGetsHeaderAndFooter)
{
    useProgram("wkhtmltopdf 0.12.6 (with patched qt)");
    ASSERT_TRUE(ConvertHtmlToPdfWithLibrary("<html>x</html>", &order));
    const std::string args = testsupport::readFileBytes(argsFile);
    // The script writes one argument per line, so this one string checks the options, their values
    // and their order together. The values are the defaults of an untouched print order.
    EXPECT_NE(args.find("--header-font-size\n10\n--header-left\n[title]\n--header-right\n[date]\n--header-spacing\n2\n"
                        "--footer-right\n[page]/[topage]\n--footer-spacing\n2\n"),
              std::string::npos)
        << args;
}

struct ProgramFailure {
    const char* name;
    int exitCode;
    bool writesPdf;
    int texts;
};

// Each case has one thing wrong. An exit code of 1 fails although a PDF was written, an exit code
// of 0 fails without a PDF, and two texts fail because the program road takes a single page.
const ProgramFailure kProgramFailures[] = {
    {"ExitCodeOne", 1, true, 1},
    {"NoPdfWritten", 0, false, 1},
    {"TwoTexts", 0, true, 2},
};

// ConverterTest is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProgramFailureTest : public ConverterTest, public ::testing::WithParamInterface<ProgramFailure>
{
};

TEST_P(ProgramFailureTest, AnswersFalseAndLogsTheFailure)
{
    useProgram("wkhtmltopdf 0.12.6", GetParam().exitCode, GetParam().writesPdf);
    // A file from an earlier print lies at the result's place. In the case NoPdfWritten it must
    // not pass for the new result.
    testsupport::writeFileBytes(order.ResultFile, "old file");
    const std::vector<std::string> texts(static_cast<std::size_t>(GetParam().texts), "<html>x</html>");
    EXPECT_FALSE(ConvertHtmlTextsToPdf(&texts, &order));
    const auto entries = convertEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->level, 3);
    EXPECT_EQ(entries[0]->code, Status::Error);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramFailureTest, ::testing::ValuesIn(kProgramFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that never answers "--version" is ended at that question's bound, and the conversion is not tried after
// it (a second wait, of the conversion's 180 s): the print fails at once, timed out.
TEST_F(ConverterTest, AProgramThatNeverTellsItsVersionIsNotWaitedForAgain)
{
    // Gets one line for each start of the script, whatever the arguments, so it counts the version
    // question as well as a conversion.
    const std::string runs = temp.file("runs");
    const std::string script = temp.file("wkhtmltopdf-hangs");
    // The exec turns the shell itself into the sleep, so no child is left over when the process is
    // ended.
    testsupport::writeFileBytes(script, "#!/bin/sh\necho run >> '" + runs + "'\nexec sleep 600\n");
    ::chmod(script.c_str(), 0700);
    THtmlConverterSettings settings;
    settings.programPath = script;
    setHtmlConverterSettings(&settings);
    // In milliseconds, and kept outside the fixture. It is put back right after the call, ahead of
    // the checks.
    setConverterProbeBound(1000);
    const std::string input = temp.file("page.htm");
    testsupport::writeFileBytes(input, "<html>x</html>");
    std::string errorOutput;
    // Calls the program road directly, past the choice of the road, to get at the error text.
    EXPECT_FALSE(convertWithProgram(settings, order, input, errorOutput));
    setConverterProbeBound(-1);
    EXPECT_EQ(errorOutput, "timeout");
    EXPECT_EQ(lines(testsupport::readFileBytes(runs)).size(), 1u) << "the program was run again after its probe";
}

TEST_F(ConverterTest, HangingConverterIsEndedAtItsTimeBound)
{
    // The background sleep inherits the output pipe. If only the shell were ended, a reader
    // waiting for the end of the output would sit there until the 60 seconds were over.
    const std::string script = temp.file("hang");
    // The program starts a child of its own that holds the output pipe open; both are ended.
    testsupport::writeFileBytes(script, "#!/bin/sh\necho started\nsleep 60 &\nwait\n");
    ::chmod(script.c_str(), 0700);
    TConverterRun run;
    run.program = script;
    run.timeoutMs = 1500;
    const TConverterRunResult result = runConverterProgram(run);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, -1);
    // What it said before its time was up is kept; a loaded machine may end the shell before it said anything.
    EXPECT_EQ(std::string("started\n").rfind(result.output, 0), 0u) << result.output;
}

// The arguments hold a blank, a variable and backquotes. They must come out of echo unchanged,
// which a shell in between would prevent.
TEST_F(ConverterTest, ProgramRunnerTakesNoShellAndReportsTheExitCode)
{
    TConverterRun run;
    run.program = "/bin/echo";
    run.arguments = {"a b", "$HOME;", "`x`"};
    TConverterRunResult result = runConverterProgram(run);
    EXPECT_EQ(result.output, "a b $HOME; `x`\n");
    EXPECT_EQ(result.exitCode, 0);
    run.program = "/bin/false";
    // The same run record is used again, so the arguments of echo have to go.
    run.arguments.clear();
    EXPECT_EQ(runConverterProgram(run).exitCode, 1);
    run.program = "false"; // not an absolute path: never looked up
    EXPECT_FALSE(runConverterProgram(run).started);
    // An absolute path this time, but with no file behind it: this too is reported as not started,
    // apart from a program that ran and failed.
    run.program = temp.file("missing");
    EXPECT_FALSE(runConverterProgram(run).started);
}

TEST_F(ConverterTest, RealWkHtmlToPdfWhenInstalled)
{
    const std::string program = "/usr/bin/wkhtmltopdf";
    // Leaves the test out on machines without the real program, as the fake script covers the road
    // there.
    if (::access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "wkhtmltopdf is not installed";
    THtmlConverterSettings settings;
    settings.programPath = program;
    setHtmlConverterSettings(&settings);
    ASSERT_TRUE(ConvertHtmlToPdfWithLibrary("<html><body><p>Schlüsselübergabe</p></body></html>", &order));
    TConverterRun pdftotext;
    pdftotext.program = "/usr/bin/pdftotext";
    // The "-" makes pdftotext write to its standard output, which the runner collects, so the text
    // of the PDF can be searched directly. This check needs pdftotext installed too.
    pdftotext.arguments = {order.ResultFile, "-"};
    const TConverterRunResult text = runConverterProgram(pdftotext);
    // The umlauts show that the text came through the page file and the converter as UTF-8.
    EXPECT_NE(text.output.find("Schlüsselübergabe"), std::string::npos);
}

} // namespace
