/*
 * Reads a workbook by running a separate helper program and turning the outcome into one
 * TSheetFault. readXlsInHelper looks up the helper, runs it under the limits in use and has
 * TRowsAnswer pass each block of output to a TXlsAnswerReader, which fills the caller's rows. How
 * the run ended is judged first, the exit code only after a normal exit, and each refusal is
 * logged on its way out. The helper's path and the limits are program-wide settings, so a setter
 * must be called before the read it is meant to affect.
 */
#include "foundation/XlsReader.h"

#include "foundation/StatusMsgList.h"
#include "foundation/StoppableWait.h"

#include <array>
#include <cstring>

namespace
{

// Function-local, so that a setter called while another file's globals are made finds them made.
std::string& program()
{
    static std::string path;
    return path;
}

// A sheet at the cell limit reads within seconds; the library holds the file and its cells.
THelperLimits& limitsInUse()
{
    // One minute, in milliseconds, and 1024 MB of address space.
    static THelperLimits limits{60000, std::uint64_t(1) << 30};
    return limits;
}

// The rows straight into the reader as they arrive.
class TRowsAnswer : public IHelperAnswer
{
public:
    // Keeps a reference to the rows through its reader, so they must outlive this object.
    explicit TRowsAnswer(TSheetRows& rows) : m_reader(rows) {}
    char* room(std::size_t& size) override
    {
        // The same block is offered for each piece of output. That works because took() has the
        // reader consume the bytes at once, and the reader copies the cell texts into the rows.
        size = m_block.size();
        return m_block.data();
    }
    bool took(std::size_t count) override { return m_reader.take(std::string_view(m_block.data(), count)); }
    const TXlsAnswerReader& reader() const { return m_reader; }

private:
    TXlsAnswerReader m_reader;
    std::array<char, 65536> m_block{};
};

// Hands the fault back so that a branch can log and return in one statement; the log entry carries
// the cause in more detail than the fault does.
TSheetFault refused(int level, Status code, const std::string& why, const std::string& fileName, TSheetFault fault)
{
    logStatus(level, code, "XlsReader.readXlsInHelper()", why, fileName);
    return fault;
}

} // namespace

std::string xlsReaderProgram()
{
    return program().empty() ? helperProgramPath(kXlsHelperName) : program();
}

void setXlsReaderProgram(std::string path)
{
    program() = std::move(path);
}

THelperLimits xlsReaderLimits()
{
    return limitsInUse();
}

void setXlsReaderLimits(const THelperLimits& limits)
{
    limitsInUse() = limits;
}

TSheetFault readXlsInHelper(const std::string& fileName, TSheetRows& rows)
{
    const std::string helper = xlsReaderProgram();
    // Tested before the run so that a missing helper is reported as ReaderMissing and not blamed
    // on the workbook.
    if (!isHelperProgram(helper))
        return refused(4, Status::DllNotFound, "the .xls helper program is missing: " + helper, fileName,
                       TSheetFault::ReaderMissing);
    // A copy, so the messages below quote the same limits the run was given.
    const THelperLimits limits = limitsInUse();
    TRowsAnswer answer(rows);
    const THelperRun run =
        runHelperProgram(helper, {fileName}, {}, answer, limits, {true, readingFileWaitText(fileName)});
    switch (run.end) {
    case THelperRun::TEnd::NotStarted:
        return refused(3, Status::InternalError,
                       "the .xls helper could not be started: " + std::string(std::strerror(run.startError)), fileName,
                       TSheetFault::Unreadable);
    case THelperRun::TEnd::TimedOut:
        // Rounded up to whole seconds, so a limit of 1500 ms reads as 2 s and one below a second
        // does not read as 0.
        return refused(2, Status::Terminated,
                       "the .xls helper took longer than " + std::to_string((limits.timeoutMs + 999) / 1000) +
                           " s and was stopped",
                       fileName, TSheetFault::TimedOut);
    case THelperRun::TEnd::Stopped:
        return refused(2, Status::Terminated, "the .xls helper was stopped by the user", fileName,
                       TSheetFault::Stopped);
    case THelperRun::TEnd::BadAnswer:
        // The run only says that the answer was not accepted; the reader's own fault tells a sheet
        // that is too large from broken bytes.
        if (answer.reader().fault() == TSheetFault::TooLarge)
            return refused(2, Status::OutOfMemory,
                           "the sheet's rows exceed the largest sheet or hold more than " +
                               std::to_string(kMaxSheetTextBytes >> 20) + " MB",
                           fileName, TSheetFault::TooLarge);
        return refused(4, Status::DataError, "the .xls helper's answer is malformed", fileName, TSheetFault::Damaged);
    case THelperRun::TEnd::Signalled:
        return refused(3, Status::DllError, "the .xls helper crashed (signal " + std::to_string(run.signal) + ")",
                       fileName, TSheetFault::Damaged);
    case THelperRun::TEnd::Exited:
        break;
    }
    switch (run.exitCode) {
    case 0:
        // Exit code 0 is not enough. An answer cut off between two rows is well formed so far, and
        // only the missing end mark shows that rows may be lacking.
        if (answer.reader().complete())
            return TSheetFault::None;
        return refused(4, Status::IncompleteData, "the .xls helper's answer is incomplete", fileName,
                       TSheetFault::Damaged);
    case kXlsHelperDamaged:
        return refused(2, Status::DataError, "the .xls library cannot read the workbook (or it is protected)", fileName,
                       TSheetFault::Damaged);
    case kXlsHelperTooLarge:
        return refused(2, Status::OutOfMemory,
                       "the first sheet has more than " + std::to_string(kMaxSheetCells) + " cells", fileName,
                       TSheetFault::TooLarge);
    // Reported as TooLarge like the cell limit above, though here it is the helper's memory that
    // ran out, whatever the sheet's dimensions.
    case kHelperOutOfMemory:
        return refused(2, Status::OutOfMemory,
                       "the workbook needs more memory than the .xls helper may take (" +
                           std::to_string(limits.addressSpaceBytes >> 20) + " MB)",
                       fileName, TSheetFault::TooLarge);
    case kHelperExecFailed:
        return refused(4, Status::DllNotFound, "the .xls helper program could not be run: " + helper, fileName,
                       TSheetFault::ReaderMissing);
    // kXlsHelperUsage has no case of its own and ends here with the codes not named above; the
    // number in the log tells them apart.
    default:
        return refused(3, Status::DataError, "the .xls helper ended with exit code " + std::to_string(run.exitCode),
                       fileName, TSheetFault::Damaged);
    }
}
