#include "store/HistoryJournal.h"

#include "foundation/LngUnit.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/SaveSteps.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr std::string_view kTokenHeader = "HistoryJournal";
constexpr std::string_view kJournalExtension = ".wph";
constexpr int kTextLineNotWritten = 391;

// The journal of the save under way.
struct TOpenJournal {
    std::string path;
    std::string token;
    // Lines of an earlier saved change that still wait for their logs, with the token that marks that change.
    std::vector<THistoryJournalLine> carried;
    std::string carriedToken;
};

TOpenJournal gJournal;

std::string journalPathOf(const TMiniDB& db)
{
    return db.fileName().empty() ? std::string() : db.fileName() + std::string(kJournalExtension);
}

bool keepsJournal(const TMiniDB& db)
{
    return gHistoryLog && !gHistoryLog->disabled() && !db.fileName().empty() && db.loadState() == TMiniDB::kLoadOk &&
           db.saveAtOnce();
}

std::string newToken()
{
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return text;
}

// The lines in hexadecimal: a line may hold any byte but a line break.
std::string hexOf(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

bool bytesOfHex(std::string_view hex, std::string& bytes)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Written whole and synced before the data file is touched; a cut journal is only ever one whose save never came.
void writeJournalFile(const std::string& path, const std::string& token,
                      std::initializer_list<const std::vector<THistoryJournalLine>*> parts)
{
    std::string text = token + "\n";
    for (const auto* part : parts)
        for (const THistoryJournalLine& l : *part)
            text += l.year + "\t" + hexOf(l.line) + "\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        logStatus(3, Status::FileWriteError, "HistoryJournal.write()", {}, path);
        return;
    }
    if (writeAll(fd, text) < text.size() || ::fsync(fd) != 0)
        logStatus(3, Status::FileWriteError, "HistoryJournal.write()", {}, path);
    ::close(fd);
}

// False when there is no journal; a line that does not read holds nothing.
bool readJournalFile(const std::string& path, std::string& token, std::vector<THistoryJournalLine>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::getline(in, token))
        return in.is_open();
    for (std::string text; std::getline(in, text);) {
        const std::size_t tab = text.find('\t');
        THistoryJournalLine l;
        if (tab == std::string::npos || !bytesOfHex(std::string_view(text).substr(tab + 1), l.line))
            continue;
        l.year = text.substr(0, tab);
        lines.push_back(std::move(l));
    }
    return true;
}

void removeJournalFile(const std::string& path)
{
    if (!path.empty() && ::unlink(path.c_str()) == 0)
        reachSaveStep(TSaveStep::JournalRemoved);
}

bool inYearLog(const THistoryJournalLine& l)
{
    const TStringList* have = gHistoryLog->getLines(l.year);
    if (!have)
        return false;
    for (int i = 0; i < have->count(); ++i)
        if (have->strings(i) == l.line)
            return true;
    return false;
}

// Appends the lines (those the logs lack, when asked) and writes each to its file at once, update brackets
// notwithstanding: the journal may go only when they are on disk. failedYear names the log that failed.
bool appendLines(const std::vector<THistoryJournalLine>& lines, bool onlyMissing, std::string& failedYear)
{
    if (!gHistoryLog)
        return false;
    for (const THistoryJournalLine& l : lines) {
        if (onlyMissing && inYearLog(l))
            continue;
        (void)AddHistoryLine(l.year, l.line, true);
        TLogFile* file = gHistoryLog->findOrAdd(l.year, false);
        if (!file || !file->flush(true) || file->bufferedBytes() != 0) {
            failedYear = l.year;
            return false;
        }
        reachSaveStep(TSaveStep::HistoryLineWritten);
    }
    return true;
}

void reportLinesNotWritten(const std::string& year)
{
    std::string text = lngNumberedText1(kTextLineNotWritten, HistoryFileName(year));
    lngReplacePlaceholder(text, "#13#", "\r");
    logStatus(3, Status::FileWriteError, "HistoryJournal.append()", "(kept for the next opening)",
              HistoryFileName(year));
    (void)showWarning(text);
}

// Settles a journal left behind; missing and token receive the lines of a saved change that still could not be
// appended (the journal then stays).
bool settleLeftJournal(TMiniDB& db, std::vector<THistoryJournalLine>& missing, std::string& token)
{
    const std::string path = journalPathOf(db);
    std::vector<THistoryJournalLine> lines;
    if (path.empty() || !readJournalFile(path, token, lines))
        return true;
    if (token.empty() || token != db.getHeaderValue(kTokenHeader)) {
        // The change never reached the data file: neither do its lines.
        removeJournalFile(path);
        return true;
    }
    std::string failedYear;
    if (appendLines(lines, true, failedYear)) {
        removeJournalFile(path);
        return true;
    }
    missing = std::move(lines);
    reportLinesNotWritten(failedYear);
    return false;
}

} // namespace

bool completeHistoryJournal(TMiniDB& db)
{
    if (!keepsJournal(db) || ::access(journalPathOf(db).c_str(), F_OK) != 0)
        return true;
    TWriteAccess access(db);
    if (!access.held())
        return true; // left for an opening that gets the access
    (void)db.reloadDB();
    std::vector<THistoryJournalLine> missing;
    std::string token;
    return settleLeftJournal(db, missing, token);
}

bool beginHistoryJournal(TMiniDB& db)
{
    gJournal = {};
    if (!keepsJournal(db))
        return false;
    (void)settleLeftJournal(db, gJournal.carried, gJournal.carriedToken);
    gJournal.path = journalPathOf(db);
    gJournal.token = newToken();
    db.setHeaderValue(kTokenHeader, gJournal.token);
    return true;
}

void writeHistoryJournal(const std::vector<THistoryJournalLine>& lines)
{
    if (!gJournal.path.empty())
        writeJournalFile(gJournal.path, gJournal.token, {&gJournal.carried, &lines});
}

bool appendJournalLines(const std::vector<THistoryJournalLine>& lines)
{
    std::string failedYear;
    bool appended = gJournal.carried.empty() || appendLines(gJournal.carried, true, failedYear);
    appended = appended && appendLines(lines, false, failedYear);
    if (appended)
        removeJournalFile(gJournal.path);
    else if (gJournal.path.empty())
        failedYear = lines.empty() ? std::string() : lines.front().year;
    if (!appended && !failedYear.empty())
        reportLinesNotWritten(failedYear);
    gJournal = {};
    return appended;
}

void dropHistoryJournal()
{
    // The file keeps the token of the carried lines' change: they stay due.
    if (!gJournal.carried.empty())
        writeJournalFile(gJournal.path, gJournal.carriedToken, {&gJournal.carried});
    else
        removeJournalFile(gJournal.path);
    gJournal = {};
}
