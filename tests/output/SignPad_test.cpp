/*
 * Checks which signing program the settings select, and the exact command line and job file a PDF
 * is handed over with. The fixture tests put fake programs and a settings file into a temporary
 * tree, load them through settings(), and then look at the requests a recording launcher has
 * collected. The settings and the detection result are state shared across the process, so both
 * have to be reset after the file changes and before the next call. The last test takes the
 * recorder away and lets a fake program really run, to see what arrives at the other end.
 */
#include "output/SignPadUnit.h"

#include "foundation/SettingsEnv.h"
#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{

// Stands in for the process starter: it keeps a copy of each request and starts nothing. Setting
// answer to false plays a start that failed. findExecutable finds nothing, so a program can only
// come from the settings.
struct SignPadLauncher : ProcessLauncher {
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::string findExecutable(std::string_view) override { return {}; }
    std::vector<ProcessRequest> requests;
    bool answer = true;
};

class SignPadTest : public SettingsEnv
{
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        setProcessLauncher(&launcher);
        // Detection done by an earlier test must not leak into this one, so it is dropped here and
        // once more in TearDown.
        resetSigningPrograms();
        documents = dir("home/Documents");
    }
    void TearDown() override
    {
        resetSigningPrograms();
        // The launcher is a member of this fixture, so it has to be unregistered before the
        // fixture is destroyed; otherwise the global pointer would dangle.
        setProcessLauncher(nullptr);
        SettingsEnv::TearDown();
    }

    // A fake signing program: a script that writes its arguments, one per line, beside itself.
    std::string program(const std::string& name, bool executable = true)
    {
        const std::string file = path("bin/" + name);
        // One line per argument makes splitting visible: a path with a blank in it stays on one
        // line if it arrived as one argument and takes two if it did not.
        write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        // The call replaces the whole mode, so the file ends up as 0700 or 0400. The second has no
        // execute bit and plays a program that is there but cannot be run.
        std::filesystem::permissions(file, executable ? std::filesystem::perms::owner_all
                                                      : std::filesystem::perms::owner_read);
        return file;
    }
    void settings(const std::string& lines)
    {
        // Write first, reset afterwards: a store read before the file changed would go on
        // answering with the old lines.
        write("prog/Clavora.ini", lines);
        resetSettingsStores();
        resetSigningPrograms();
    }

    SignPadLauncher launcher;
    std::string documents;
};

TEST_F(SignPadTest, PriorityStepOverWacomSignotecPDocSigner)
{
    const std::string stepOver = program("stepover");
    const std::string wacom = program("wacom");
    const std::string signotec = program("signotec");
    const std::string pdoc = program("pdoc");
    struct Case {
        std::string lines;
        int bits;
        std::string started;
    };
    // Each row gives the settings lines, the expected bit sum and the program that must start. The
    // first row sets StepOver (8) and signotec (16), so detection gives 24 and StepOver starts.
    // The rank does not follow the bit values, as Wacom has 4 but comes after StepOver. The third
    // row puts the PDocSigner path in quotes, which must not hide the program.
    const std::vector<Case> cases = {
        {"SignStepOver=" + stepOver + "\r\nSignSignotec=" + signotec + "\r\n", 8 | 16, stepOver},
        {"SignWacom=" + wacom + "\r\nSignSignotec=" + signotec + "\r\nSignPDocSigner=" + pdoc + "\r\n", 4 | 16 | 32,
         wacom},
        {"SignSignotec=" + signotec + "\r\nSignPDocSigner=\"" + pdoc + "\"\r\n", 16 | 32, signotec},
        {"SignPDocSigner=" + pdoc + "\r\n", 32, pdoc},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        settings(c.lines);
        // Emptied for each row, so that the size check below counts only the start made by this
        // row.
        launcher.requests.clear();
        EXPECT_EQ(DetectSigningPrograms(), c.bits) << c.lines;
        EXPECT_EQ(SigningProgramFlags(SigningProgramChoice), c.bits) << c.lines;
        EXPECT_EQ(SigningProgramFlags(0), 0);
        // Choices 2 to 5 each ask for a single program and give its bit or 0. With a sum of 24,
        // choice 3 gives 8, choice 4 gives 16, and choices 2 and 5 give 0.
        EXPECT_EQ(SigningProgramFlags(2), c.bits & 4);
        EXPECT_EQ(SigningProgramFlags(3), c.bits & 8);
        EXPECT_EQ(SigningProgramFlags(4), c.bits & 16);
        EXPECT_EQ(SigningProgramFlags(5), c.bits & 32);
        EXPECT_EQ(SigningProgramAvailable(), c.bits != 0);
        EXPECT_EQ(SignPdfWithPad("/tmp/r.pdf", "Issuance", true), c.bits != 0) << c.lines;
        ASSERT_EQ(launcher.requests.size(), c.bits ? 1u : 0u) << c.lines;
        if (c.bits) {
            EXPECT_EQ(launcher.requests[0].program, c.started);
            // The signing program is not waited for, so the caller goes on while the user signs.
            EXPECT_FALSE(launcher.requests[0].wait);
        }
    }
    EXPECT_FALSE(SignPdfWithPad("", "", false));
}

// A configured path naming no file, a relative path, a file that cannot be run or a folder: not installed.
TEST_F(SignPadTest, UnusablePathsCountAsNotInstalled)
{
    const std::string signotec = program("signotec");
    const std::string readOnly = program("stepover", false);
    // In turn: a file that does not exist, a relative path, a file without the execute bit, and a
    // folder. signotec is configured beside each of them, so a wrongly accepted path would show as
    // 24 instead of 16.
    for (const std::string& stepOver : {path("bin/deleted"), std::string("bin/stepover"), readOnly, dir("bin")}) {
        settings("SignStepOver=" + stepOver + "\r\nSignSignotec=" + signotec + "\r\n");
        launcher.requests.clear();
        EXPECT_EQ(DetectSigningPrograms(), 16) << stepOver;
        ASSERT_TRUE(SignPdfWithPad("/tmp/r.pdf", "", false));
        EXPECT_EQ(launcher.requests.at(0).program, signotec);
        // signotec gets the bare PDF path, without a switch in front of it.
        EXPECT_EQ(launcher.requests.at(0).arguments, std::vector<std::string>{"/tmp/r.pdf"});
    }
}

// Only the program settings file names the programs: the data folder's settings do not.
TEST_F(SignPadTest, DataFolderSettingsAreNotAsked)
{
    const std::string signotec = program("signotec");
    gPgmSet.dataPath = dir("data") + "/";
    write("data/Clavora.ini", "SignSignotec=" + signotec + "\r\n");
    // Comes after both assignments above because it also resets the stores, so that the data
    // folder's file is read afresh.
    settings("");
    // Proves that the data folder's file is found and holds the entry. The refusal in the next
    // line therefore comes from detection not looking there, not from a file that could not be
    // read.
    EXPECT_EQ(getSettingValue(1, "SignSignotec"), signotec);
    EXPECT_FALSE(SigningProgramAvailable());
}

// The steps build on each other through the files left in the sets folder, so their order matters.
TEST_F(SignPadTest, StepOverSignatureSets)
{
    const std::string stepOver = program("stepover");
    settings("SignStepOver=" + stepOver + "\r\n");
    const std::string pdf = "/tmp/a b.pdf";
    // Returns a copy of the newest request's arguments; at least one start must have been recorded
    // before it is called.
    const auto lastArguments = [&] { return launcher.requests.back().arguments; };
    using Args = std::vector<std::string>;

    // Without the sets folder: the PDF alone, and no auto start.
    ASSERT_TRUE(SignWithStepOver(pdf, "Issuance", true));
    // The blank in the file name needs no quotes, because the switch and the path form one element
    // of the argument vector.
    EXPECT_EQ(lastArguments(), Args{"-pdf=" + pdf});
    EXPECT_EQ(launcher.requests.back().workingFolder, path("bin") + "/");

    // The folder without any set and no shipped default: still the PDF alone, nothing written.
    const std::string sets = dir("home/Documents/StepOver/SignatureSets") + "/";
    ASSERT_TRUE(SignWithStepOver(pdf, "Issuance", true));
    EXPECT_EQ(lastArguments(), Args{"-pdf=" + pdf});
    EXPECT_FALSE(std::filesystem::exists(sets + "Clavora.sss"));

    // The program's own default set is copied once and passed.
    write("prog/System/StepOver.sss", "set\r\n");
    ASSERT_TRUE(SignWithStepOver(pdf, "Issuance", false));
    // A set brings -autosave with it, while -autostartsig also needs the last parameter to be
    // true. It is false here, so that switch is missing.
    EXPECT_EQ(lastArguments(), (Args{"-pdf=" + pdf, "-sss=" + sets + "Clavora.sss", "-autosave"}));
    EXPECT_EQ(testsupport::readFileBytes(sets + "Clavora.sss"), "set\r\n");

    // The set of the transfer kind when there.
    testsupport::writeFileBytes(sets + "Clavora Issuance.sss", "own");
    ASSERT_TRUE(SignPdfWithPad(pdf, "Issuance", true));
    EXPECT_EQ(lastArguments(),
              (Args{"-pdf=" + pdf, "-sss=" + sets + "Clavora Issuance.sss", "-autosave", "-autostartsig"}));
    // There is no set named for "Return", so the general Clavora.sss is taken although the one for
    // "Issuance" lies beside it.
    ASSERT_TRUE(SignWithStepOver(pdf, "Return", true));
    EXPECT_EQ(lastArguments(), (Args{"-pdf=" + pdf, "-sss=" + sets + "Clavora.sss", "-autosave", "-autostartsig"}));
    ASSERT_TRUE(SignWithStepOver(pdf, "", true));
    EXPECT_EQ(lastArguments().at(1), "-sss=" + sets + "Clavora.sss");

    // A refused start must reach the caller as false, even though the PDF and the program are
    // fine.
    launcher.answer = false;
    EXPECT_FALSE(SignWithStepOver(pdf, "", true));
    EXPECT_FALSE(SignWithStepOver("", "", true));
}

TEST_F(SignPadTest, WacomJobFileIsExact)
{
    const std::string wacom = program("wacom");
    settings("SignWacom=" + wacom + "\r\n");
    // Quotes, a backslash and a two-byte UTF-8 letter in the name show that the path is escaped
    // for JSON and that the letter passes through unchanged.
    const std::string pdf = "/tmp/Quittung \"M\xC3\xBCller\"\\2024.pdf";
    ASSERT_TRUE(SignPdfWithPad(pdf, "Issuance", true));
    const std::string job = path("home/.local/share/Wacom/Clavora.json");
    ASSERT_EQ(launcher.requests.size(), 1u);
    // The PDF is not on the command line; the program learns its path only from the job file.
    EXPECT_EQ(launcher.requests[0].arguments, (std::vector<std::string>{"-apiFile", job}));
    const std::string p = "/tmp/Quittung \\\"M\xC3\xBCller\\\"\\\\2024.pdf";
    // The output name is the whole input name with .out.pdf added, so it ends in 2024.pdf.out.pdf.
    // Line ends are CRLF and none follows the last brace; the comparison is byte for byte.
    const std::string expected = "{ \"file\": {\r\n"
                                 "\"input\": {\r\n"
                                 "\"filesystem\": \"" +
                                 p +
                                 "\",\r\n"
                                 "\"http_get\": null\r\n"
                                 "},\r\n"
                                 "\"output\": {\r\n"
                                 "\"filesystem\": \"" +
                                 p +
                                 ".out.pdf\",\r\n"
                                 "\"http_post\": null\r\n"
                                 "},\r\n"
                                 "\"authentication\": {\r\n"
                                 "\"pdf_user_password\": null,\r\n"
                                 "\"http_user\": null,\r\n"
                                 "\"http_password\": null\r\n"
                                 "}\r\n"
                                 "},\r\n"
                                 "\"configuration\": {\r\n"
                                 "\"show_annotate\": true,\r\n"
                                 "\"show_manual_signature\": true,\r\n"
                                 "\"error_handler_url\": null,\r\n"
                                 "\"process_text_tags\": false\r\n"
                                 "},\r\n"
                                 "\"initials\": null }";
    EXPECT_EQ(testsupport::readFileBytes(job), expected);
    EXPECT_FALSE(SignWithWacom(""));
}

TEST(JsonEscape, ByteByByte)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\a/b", "C:\\\\a/b"},          {"\"q\"", "\\\"q\\\""},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"}, {std::string("\x01\x1f\0", 3), "\\u0001\\u001F\\u0000"},
        {"\xC3\xBC\x7F", "\xC3\xBC\x7F"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(JsonEscape(text), escaped) << text;
}

// The real start: the fake program runs with the PDF path as one argument, nothing of it read by a shell.
TEST_F(SignPadTest, ProgramStartsWithAnArgumentVector)
{
    setProcessLauncher(nullptr);
    const std::string signotec = program("signotec");
    settings("SignSignotec=" + signotec + "\r\n");
    // A shell reading this name would run the touch inside $( ) and create the file pwned. Its
    // blanks and quotes would also break the path into several arguments.
    const std::string pdf = path("out/a b $(touch " + path("pwned") + ") \"x\".pdf");
    ASSERT_TRUE(SignPdfWithPad(pdf, "", false));
    // The script's redirection creates this file before anything is written to it, so the loop
    // looks for a line end and not merely for the file.
    const std::string args = signotec + ".args";
    // The program runs apart: waited for until it wrote its arguments, a minute only for one that never starts.
    for (int i = 0; i < 6000 && testsupport::readFileBytes(args).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testsupport::readFileBytes(args), pdf + "\n");
    EXPECT_FALSE(exists("pwned"));
}

} // namespace
