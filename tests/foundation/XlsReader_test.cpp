// Old binary workbooks (.xls) are read in the helper program, never in the program's process: the helper's faults
// (a crash, a hang, memory without end, a malformed answer) each cost one refused file with its line in the status
// log, the next file reads as before, and what a good workbook holds arrives cell for cell as the library reads it.
//
// The fixtures in tests/data/foundation/xls: hostile1..4.xls, workbooks on which the .xls library reads outside its
// own buffers (found by the spreadsheet reader's fuzz target); types.xls, types.fods saved by LibreOffice as
// "Excel 97": numbers, a date, a time, a date with time, a percentage, a truth value, formulas, text with line breaks
// and characters beyond Latin-1, empty rows and cells, and a second sheet.
#include "foundation/PgmSet.h"
#include "foundation/SpreadsheetRead.h"
#include "foundation/StatusMsgList.h"
#include "foundation/XlsReader.h"

#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

std::string xlsFixture(const std::string& name)
{
    return testsupport::fixturePath("foundation/xls/" + name);
}

// A stand-in helper: a shell script in the test's folder.
std::string standIn(const testsupport::TempDir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.file(name);
    testsupport::writeFileBytes(path, "#!/bin/bash\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// The rows as the helper's answer.
std::string answerOf(const TSheetRows& rows)
{
    std::string answer;
    for (const TSheetRow& row : rows)
        appendXlsAnswerRow(answer, row);
    return answer + kXlsAnswerEnd;
}

const TSheetRows kTypesRows = {
    {"Text", "42", "-3.25", "1.23456789012346e+17", "0.1"},
    {"29.02.2024", "13:45:00", "31.12.2023 23:59:00", "0.125", "1"},
    {},
    {"", "",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x80\x93 \xE6\xBC\xA2\xE5\xAD\x97 \xE2\x9C\x93"},
    {"Zeile\nzwei", "1e-07", "65536", "0", "01.03.1900"},
};

TEST(XlsReader, AGoodWorkbookReadsCellForCell)
{
    TSheetRows rows;
    TSheetFault fault = TSheetFault::Damaged;
    ASSERT_TRUE(readFirstSheet(xlsFixture("types.xls"), rows, &fault));
    EXPECT_EQ(fault, TSheetFault::None);
    EXPECT_EQ(rows, kTypesRows);
}

// The library that reads these files reads memory it does not own on them: in the helper that costs a refusal of the
// file, and the program's process never holds that library at all.
TEST(XlsReader, HostileWorkbooksAreRefusedAndTheLibraryNeverEntersTheProgram)
{
    for (const char* name : {"hostile1.xls", "hostile2.xls", "hostile3.xls", "hostile4.xls"}) {
        TSheetRows rows{{"old"}};
        TSheetFault fault = TSheetFault::None;
        const int logged = gStatusLog->count();
        EXPECT_FALSE(readFirstSheet(xlsFixture(name), rows, &fault)) << name;
        EXPECT_EQ(fault, TSheetFault::Damaged) << name;
        EXPECT_TRUE(rows.empty()) << name;
        ASSERT_EQ(gStatusLog->count(), logged + 1) << name;
        EXPECT_EQ(gStatusLog->last()->info, xlsFixture(name));
    }
    TSheetRows rows;
    ASSERT_TRUE(readFirstSheet(xlsFixture("types.xls"), rows));
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        EXPECT_EQ(line.find("freexl"), std::string::npos) << line;
}

// The program finds its helper beside its own file, as the installation puts it.
TEST(XlsReader, TheHelperLiesBesideTheProgram)
{
    const std::string helper = xlsReaderProgram();
    const std::string folder = gPgmSet.programFileFolder;
    setXlsReaderProgram("");
    gPgmSet.programFileFolder = "/opt/clavora/";
    EXPECT_EQ(xlsReaderProgram(), "/opt/clavora/clavora-xls");
    gPgmSet.programFileFolder = folder;
    setXlsReaderProgram(helper);
}

// Whatever the helper does, the program gets the rows of a good answer or a refusal with the reason and one line in
// the status log that names the file; the next workbook reads as before.
TEST(XlsReader, AHelperThatCrashesHangsGrowsOrAnswersBadlyCostsOneRefusal)
{
    testsupport::TempDir dir;
    const std::string helper = xlsReaderProgram();
    const THelperLimits limits = xlsReaderLimits();
    const std::string progs = TEST_PROGS_DIR;
    const std::string file = xlsFixture("types.xls");
    std::string beyondTheColumns(1, kXlsAnswerRow);
    beyondTheColumns += std::string("\x01\x40\x00\x00", 4); // 16385 cells
    std::string beyondTheBudget(1, kXlsAnswerRow);
    beyondTheBudget += std::string("\x01\x00\x00\x00\xFF\xFF\xFF\x7F", 8); // one cell of 2 GB
    testsupport::writeFileBytes(dir.file("columns.answer"), beyondTheColumns);
    testsupport::writeFileBytes(dir.file("budget.answer"), beyondTheBudget);
    testsupport::writeFileBytes(dir.file("good.answer"), answerOf({{"a"}}));
    // A helper the system cannot run: a script naming an interpreter that does not exist.
    const std::string noInterpreter = dir.file("no-interpreter");
    testsupport::writeFileBytes(noInterpreter, "#!/no/such/interpreter\n");
    std::filesystem::permissions(noInterpreter, std::filesystem::perms::owner_all);
    struct Case {
        const char* label;
        std::string program;
        TSheetFault fault;
        const char* logged;
        int timeoutMs = 0; // 0: the program's; only the helper that never ends waits for a shorter one
    };
    const Case cases[] = {
        {"a helper that crashes", standIn(dir, "crash", "kill -SEGV $$"), TSheetFault::Damaged, "crashed (signal 11)"},
        {"a helper that never ends", standIn(dir, "hang", "exec sleep 60"), TSheetFault::TimedOut,
         "took longer than 1 s", 1000},
        {"a helper that takes memory without end", progs + "/foundation_metafile_greedy", TSheetFault::TooLarge,
         "more memory than the .xls helper may take (512 MB)"},
        {"no helper", dir.file("no-such-helper"), TSheetFault::ReaderMissing, "helper program is missing"},
        {"a helper the system cannot run", noInterpreter, TSheetFault::ReaderMissing, "could not be run"},
        {"a library that refuses the file", standIn(dir, "refusing", "exit 1"), TSheetFault::Damaged,
         "cannot read the workbook"},
        {"a sheet beyond the cell limit", standIn(dir, "large", "exit 4"), TSheetFault::TooLarge, "5000000 cells"},
        {"an answer cut off", standIn(dir, "cut", "head -c 5 '" + dir.file("good.answer") + "'"), TSheetFault::Damaged,
         "answer is incomplete"},
        {"an answer of another kind", standIn(dir, "garbled", "echo 100 50 40 20"), TSheetFault::Damaged,
         "answer is malformed"},
        {"bytes after the end", standIn(dir, "after", "cat '" + dir.file("good.answer") + "'; echo more"),
         TSheetFault::Damaged, "answer is malformed"},
        {"a row beyond the last column", standIn(dir, "columns", "cat '" + dir.file("columns.answer") + "'"),
         TSheetFault::TooLarge, "exceed the largest sheet"},
        {"a cell beyond the sheet's memory", standIn(dir, "budget", "cat '" + dir.file("budget.answer") + "'"),
         TSheetFault::TooLarge, "exceed the largest sheet"},
    };
    for (const Case& c : cases) {
        setXlsReaderLimits({c.timeoutMs > 0 ? c.timeoutMs : limits.timeoutMs, std::uint64_t(512) << 20});
        setXlsReaderProgram(c.program);
        TSheetRows rows{{"old"}};
        TSheetFault fault = TSheetFault::None;
        const int logged = gStatusLog->count();
        EXPECT_FALSE(readFirstSheet(file, rows, &fault)) << c.label;
        EXPECT_EQ(fault, c.fault) << c.label;
        EXPECT_TRUE(rows.empty()) << c.label;
        ASSERT_EQ(gStatusLog->count(), logged + 1) << c.label;
        EXPECT_NE(gStatusLog->last()->detail.find(c.logged), std::string::npos)
            << c.label << ": " << gStatusLog->last()->detail;
        EXPECT_EQ(gStatusLog->last()->info, file) << c.label;

        setXlsReaderLimits(limits);
        setXlsReaderProgram(helper);
        ASSERT_TRUE(readFirstSheet(file, rows)) << "after " << c.label;
        EXPECT_EQ(rows, kTypesRows) << "after " << c.label;
    }
    setXlsReaderLimits(limits);
    setXlsReaderProgram(helper);
}

// The answer arrives in pieces of any size: the rows are the same wherever the pieces break, empty rows and cells
// included; what breaks the form or the limits is refused as soon as it arrives.
TEST(XlsReader, TheAnswerReadsAlikeInPiecesAndIsCheckedAsItArrives)
{
    const TSheetRows sent = {{"", "a"}, {}, {"b\nc", "", "\xC3\xA4"}, {std::string(300, 'x')}};
    const std::string answer = answerOf(sent);
    for (std::size_t piece = 1; piece <= answer.size(); ++piece) {
        TSheetRows rows;
        TXlsAnswerReader reader(rows);
        for (std::size_t at = 0; at < answer.size(); at += piece)
            ASSERT_TRUE(reader.take(std::string_view(answer).substr(at, piece))) << piece;
        EXPECT_TRUE(reader.complete()) << piece;
        EXPECT_EQ(rows, sent) << piece;
    }
    struct Case {
        std::string bytes;
        TSheetFault fault;
    };
    const Case refused[] = {
        {"X", TSheetFault::Damaged},
        {answer + "R", TSheetFault::Damaged},
        {std::string("R\x01\x40\x00\x00", 5), TSheetFault::TooLarge},
        {std::string("R\x01\x00\x00\x00\x00\x00\x00\x10", 9), TSheetFault::TooLarge}, // one cell of 256 MB
    };
    for (const Case& c : refused) {
        TSheetRows rows;
        TXlsAnswerReader reader(rows);
        EXPECT_FALSE(reader.take(c.bytes)) << c.bytes;
        EXPECT_EQ(reader.fault(), c.fault) << c.bytes;
        EXPECT_FALSE(reader.take("E")) << "and from then on";
    }
    TSheetRows rows;
    TXlsAnswerReader cut(rows);
    EXPECT_TRUE(cut.take(answer.substr(0, answer.size() - 1)));
    EXPECT_FALSE(cut.complete());
}

} // namespace
