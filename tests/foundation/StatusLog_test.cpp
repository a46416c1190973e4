/*
 * Checks how status codes become text and how errors and status messages are collected. Error
 * lists show either the table text or the message given, and fall back to a plain message when
 * there is no list. Status logs number their entries, copy them to the global log unless told not
 * to, and drop old ones while their indices stay valid. The global log, the message sink and the
 * log clock are shared by the whole process, so tests compare against a count taken first or put
 * the default back.
 */
#include "foundation/ErrorUnit.h"
#include "foundation/StatusMsgList.h"

#include <gtest/gtest.h>
#include <limits>

TEST(ErrorText, TableTexts)
{
    EXPECT_EQ(errorText(Status::NoError), "No error");
    EXPECT_EQ(errorText(Status::Ok), "Ok");
    EXPECT_EQ(errorText(10u), "Error");
    EXPECT_EQ(errorText(11u), "Error");
    EXPECT_EQ(errorText(Status::FileNotFound), "File not found");
    EXPECT_EQ(errorText(Status::InvalidStyle), "Invalid style");
    // A code without a text gives an empty string.
    EXPECT_EQ(errorText(75u), "");
}

TEST(ErrorText, WithDetailAddsCrOnlyWhenDetailGiven)
{
    EXPECT_EQ(errorTextWithDetail(Status::FileNotFound, ""), "File not found");
    EXPECT_EQ(errorTextWithDetail(Status::FileNotFound, "a.txt"), "File not found\ra.txt");
}

TEST(ErrorList, LinesObjectsAndLastIndex)
{
    TErrorList list;
    // The largest int asks for the last error, and an empty list has none; as a plain index, 3 in
    // a list of three gives null too.
    EXPECT_EQ(list.getError(std::numeric_limits<std::int32_t>::max()), nullptr);
    list.addError(Status::FileWriteError, "");
    TError* withMsg = list.addError(Status::FileWriteError, "disk full");
    TError* third = list.addError(Status::Ok, "");
    EXPECT_EQ(list.line(0), "File write error");
    EXPECT_EQ(list.line(1), "disk full");
    EXPECT_EQ(withMsg->message, "disk full");
    EXPECT_EQ(list.getError(std::numeric_limits<std::int32_t>::max()), third);
    EXPECT_EQ(list.getError(3), nullptr);
    EXPECT_EQ(list.getError(-1), nullptr);
}

TEST(ErrorList, MissingListShowsTheErrorInstead)
{
    // Static, so the lambda can write to it without a capture.
    static std::string shown;
    setPlainMessageSink([](const std::string& t) { shown = t; });
    EXPECT_EQ(addError(nullptr, Status::FileWriteError, "x.pdf"), nullptr);
    EXPECT_EQ(shown, "File write error\rx.pdf");
    setPlainMessageSink(nullptr);
}

TEST(StatusLog, NumbersLevelsAndMirror)
{
    TStatusMsgList own;
    // Other tests may have logged here already, so only the growth by two is checked.
    int before = gStatusLog->count();
    own.addStatusMsg(2, Status::FileNotFound, "T.a()", "d", "f");
    own.addStatusMsg(4, Status::ParameterError, "T.b()");
    ASSERT_EQ(own.count(), 2);
    // Mirroring uses up no numbers: the copy in the global log carries the number of its original,
    // but its list pointer names the global log.
    EXPECT_EQ(own.entry(1).number, own.entry(0).number + 1);
    EXPECT_EQ(own.highestLevel(), 4);
    ASSERT_EQ(gStatusLog->count(), before + 2);
    EXPECT_EQ(gStatusLog->entry(before + 1).number, own.entry(1).number);
    EXPECT_EQ(gStatusLog->entry(before + 1).list, gStatusLog);
    EXPECT_GE(gStatusLog->highestLevel(), 4);
}

TEST(StatusLog, LineFormatKeepsEntryTime)
{
    setStatusLogClock([] {
        std::tm tm{};
        tm.tm_year = 2026 - 1900;
        tm.tm_mon = 0;
        tm.tm_mday = 2;
        tm.tm_hour = 14;
        tm.tm_min = 5;
        tm.tm_sec = 9;
        // Lets mktime decide on daylight saving, so the local time comes out as 14:05:09 in the
        // zone of the machine.
        tm.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&tm));
    });
    TStatusMsgList list;
    list.mirrorToGlobal = false;
    list.addStatusMsg(0, Status::Ok, "DB.saveDB()", "", "Data.cvd");
    // The real clock is back before the line is formatted, so the expected time can only come from
    // the moment the entry was added.
    setStatusLogClock(nullptr);
    std::vector<std::string> lines;
    EXPECT_EQ(list.listToStrings(lines), 1);
    // The empty detail leaves its place between two blanks.
    EXPECT_EQ(lines.at(0), "2026-01-02 14.05,09  DB.saveDB(): Ok  Data.cvd");
}

// A long run logs at every save and write-back: the log holds the latest entries, and failures they pushed out apart,
// each bounded; an entry keeps its place, so a caller that noted count() finds what came after it.
TEST(StatusLog, KeepsTheLatestEntriesAndOlderFailuresBounded)
{
    TStatusMsgList log;
    log.mirrorToGlobal = false;
    const int recent = TStatusMsgList::kRecentEntries;
    const int failures = TStatusMsgList::kOlderFailures;
    // With the loop below this makes failures + 6 failures in all. Six must go: this one and those
    // with details 0 to 4, which leaves "5" as the oldest.
    log.addStatusMsg(3, Status::CannotOpenFile, "First.failure()");
    for (int i = 0; i < failures + 5; ++i) {
        log.addStatusMsg(0, Status::FunctionCall, "DB.flushCache()");
        log.addStatusMsg(4, Status::FileWriteError, "Later.failure()", std::to_string(i));
    }
    // Exactly enough entries to push everything before them out of the recent ones.
    for (int i = 0; i < recent; ++i)
        log.addStatusMsg(0, Status::FunctionCall, "DB.saveDB()", std::to_string(i));

    // count() tells how many entries were ever added, not how many are held, which is why a noted
    // count stays a usable index.
    const int added = 1 + 2 * (failures + 5) + recent;
    EXPECT_EQ(log.count(), added);
    EXPECT_EQ(log.firstIndex(), added - recent);
    EXPECT_EQ(log.entry(added - 1).detail, std::to_string(recent - 1));
    // An index before the recent entries throws, even where olderFailures() may still hold that
    // entry.
    EXPECT_THROW((void)log.entry(log.firstIndex() - 1), std::out_of_range);
    ASSERT_EQ(static_cast<int>(log.olderFailures().size()), failures);
    EXPECT_EQ(log.olderFailures().front()->detail, "5") << "the oldest failures went first";
    EXPECT_EQ(log.olderFailures().back()->detail, std::to_string(failures + 4));
    EXPECT_EQ(log.highestLevel(), 4);

    std::vector<std::string> lines;
    EXPECT_EQ(log.listToStrings(lines), failures + recent);
    ASSERT_EQ(static_cast<int>(lines.size()), failures + recent);
    // Older failures are listed before the recent entries. The blank after the 5 keeps a detail
    // such as "50" from matching.
    EXPECT_NE(lines.front().find("Later.failure(): File write error 5 "), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("DB.saveDB(): Function call " + std::to_string(recent - 1)), std::string::npos);

    const int noted = log.count();
    log.addStatusMsg(2, Status::FileNotFound, "After.note()");
    EXPECT_EQ(log.count(), noted + 1);
    EXPECT_EQ(log.entry(noted).functionName, "After.note()");
}
