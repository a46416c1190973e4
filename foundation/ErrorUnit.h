#pragma once
// Program-wide status codes: file, parser and database routines report their outcome as one of these; Ok (9)
// is success. The numbers are part of stored logs and messages and must never change.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class [[nodiscard]] Status : std::uint32_t{
    NoError = 0,
    FunctionCall = 1,
    NotStarted = 2,
    Running = 3,
    Paused = 4,
    ToTerminate = 5,
    Terminated = 6,
    Finished = 7,
    NotChanged = 8,
    Ok = 9,
    Error = 10,
    Error2 = 11,
    ParameterError = 12,
    ObjectUndefined = 13,
    InternalError = 14,
    NameUnknown = 15,
    ErrorTrackerMissing = 16,
    OutOfMemory = 17,
    InvalidLength = 18,
    DataError = 19,
    NoData = 20,
    IncompleteData = 21,
    DataContainsZeros = 22,
    EmptyString = 23,
    LineTooLong = 24,
    LineEndNotFound = 25,
    InvalidEncoding = 26,
    NotANumber = 27,
    NumberIsZero = 28,
    NumberZeroOrNegative = 29,
    NumberIsNegative = 30,
    NumberTooBig = 31,
    InvalidDate = 32,
    FilenameMissing = 33,
    InvalidFilename = 34,
    PathMissing = 35,
    InvalidFilePath = 36,
    FileNotFound = 37,
    FileAlreadyExists = 38,
    CannotOpenFile = 39,
    CannotCreateFile = 40,
    FileNotOpen = 41,
    FileAlreadyOpen = 42,
    FileIsEmpty = 43,
    FileReadError = 44,
    FileWriteError = 45,
    PositionOutsideFile = 46,
    FileTimeChanged = 47,
    FileTimeUnchanged = 48,
    CannotDeleteFile = 49,
    CannotRenameFile = 50,
    CannotSetFileAttributes = 51,
    CannotCopyFile = 52,
    FolderNotFound = 53,
    CannotCreateFolder = 54,
    RegistryWriteError = 55,
    DuplicateId = 56,
    DifferentId = 57,
    DatabaseNotFound = 58,
    DataTableNotFound = 59,
    DatasetNotFound = 60,
    WrongAffiliation = 61,
    WrongChecksum = 62,
    DllNotFound = 63,
    DllFunctionNotFound = 64,
    DllError = 65,
    XmlTagMissing = 66,
    HtmlTagMissing = 67,
    BodyTagMissing = 68,
    StartTagMissing = 69,
    EndTagMissing = 70,
    StructureError = 71,
    ForbiddenTag = 72,
    UnknownStyle = 73,
    InvalidStyle = 74,
};

constexpr std::uint32_t kStatusCodeCount = 75;

constexpr bool isOk(Status s)
{
    return s == Status::Ok;
}
// A few callers accept every code below Error (10) as success.
constexpr bool isBelowError(Status s)
{
    return static_cast<std::uint32_t>(s) < static_cast<std::uint32_t>(Status::Error);
}
constexpr std::uint32_t code(Status s)
{
    return static_cast<std::uint32_t>(s);
}

// The table text of a code; empty for a code outside 0..74.
std::string errorText(Status code);
std::string errorText(std::uint32_t code);
// The table text, and when the detail is not empty a CR and the detail.
std::string errorTextWithDetail(Status code, std::string_view detail);

// A status with an optional message that output routines fill for their callers.
struct TStatusResult {
    Status code = Status::NoError;
    std::string message;
};

std::string statusResultText(const TStatusResult& result);
void clearStatusResult(TStatusResult& result);

struct TError {
    Status code = Status::NoError;
    std::string message;
};

// Collects errors of one output job; each line is the error's text.
class TErrorList
{
public:
    // Adds the error; the line is the message, or the code's text when the message is empty.
    TError* addError(Status code, std::string_view message);
    // The error of line index; the largest 32-bit integer means the last line; nullptr outside the range.
    TError* getError(std::int64_t index) const;
    int count() const { return static_cast<int>(m_errors.size()); }
    const std::string& line(int index) const { return m_lines.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::string> m_lines;
    std::vector<std::unique_ptr<TError>> m_errors;
};

// addError on a missing list must not lose the error: it is shown to the user instead through this sink
// (the widget layer installs a message box; by default it goes to standard error).
using PlainMessageSink = void (*)(const std::string& text);
void setPlainMessageSink(PlainMessageSink sink);
TError* addError(TErrorList* list, Status code, std::string_view message);
