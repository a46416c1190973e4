/*
 * Turns status codes into texts and collects errors, either in a TErrorList or, where there is no
 * list, through a replaceable message sink. The free addError chooses between the two, and both
 * routes take their standard wording from the table behind errorText.
 */
#include "foundation/ErrorUnit.h"

#include <array>
#include <cstdio>
#include <limits>

namespace
{

// The numeric status code is the index, so a new code needs its text at the same position. Too few
// entries would leave null pointers at the end, from which no std::string may be built. Equal
// texts may stand for different codes.
constexpr std::array<const char*, kStatusCodeCount> kTexts = {
    "No error",
    "Function call",
    "Not started",
    "Running",
    "Paused",
    "To terminate",
    "Terminated",
    "Finished",
    "Not changed",
    "Ok",
    "Error",
    "Error",
    "Parameter error",
    "Object undefined",
    "Internal error",
    "Name unknown",
    "Error tracker missing",
    "Out of memory",
    "Invalid length",
    "Data error",
    "No data",
    "Incomplete data",
    "Data contains zeros",
    "Empty string",
    "Line too long",
    "Line end not found",
    "Invalid encoding",
    "Expression is not a number",
    "Number is zero",
    "Number is zero or negative",
    "Number is negative",
    "Number is too big",
    "Invalid date",
    "Filename missing",
    "Invalid filename",
    "Path missing",
    "Invalid file path",
    "File not found",
    "File already exists",
    "Cannot open file",
    "Cannot create file",
    "File is not open",
    "File is already open",
    "File is empty",
    "File read error",
    "File write error",
    "Position outside file size",
    "File time changed",
    "File time unchanged",
    "Cannot delete file",
    "Cannot rename file",
    "Cannot set file attributes",
    "Cannot copy file",
    "Folder not found",
    "Cannot create folder",
    "Registry write error",
    "Duplicate ID",
    "Different ID",
    "Database not found",
    "Data table not found",
    "Dataset not found",
    "Wrong affiliation",
    "Wrong checksum",
    "DLL not found",
    "DLL function not found",
    "DLL error",
    "XML tag missing",
    "HTML tag missing",
    "BODY tag missing",
    "Start tag missing",
    "End tag missing",
    "Structure error",
    "Forbidden tag",
    "Unknown style",
    "Invalid style",
};

void plainToStderr(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}
// Never null, since setPlainMessageSink puts the default back when it is given null; addError can
// therefore call it unchecked.
PlainMessageSink g_plainSink = &plainToStderr;

} // namespace

std::string errorText(std::uint32_t c)
{
    // A number beyond the table gives an empty text instead of reading past its end.
    return c < kStatusCodeCount ? kTexts[c] : std::string();
}
std::string errorText(Status c)
{
    return errorText(code(c));
}

std::string errorTextWithDetail(Status c, std::string_view detail)
{
    std::string text = errorText(c);
    if (!detail.empty()) {
        text += '\r';
        text += detail;
    }
    return text;
}

std::string statusResultText(const TStatusResult& result)
{
    // A specific message takes the place of the standard text, it isn't added to it.
    return result.message.empty() ? errorText(result.code) : result.message;
}

void clearStatusResult(TStatusResult& result)
{
    result.code = Status::NoError;
    result.message.clear();
}

// Adds one entry to m_errors and one line to m_lines, so both keep the same positions. With an
// empty message the line shows the standard text, while the error's own message stays empty.
TError* TErrorList::addError(Status c, std::string_view message)
{
    auto error = std::make_unique<TError>();
    error->code = c;
    if (message.empty()) {
        m_lines.push_back(errorText(c));
    } else {
        error->message = std::string(message);
        m_lines.emplace_back(message);
    }
    m_errors.push_back(std::move(error));
    // The list owns the error. The pointer survives later additions, because the vector moves only
    // the unique_ptr and not the object.
    return m_errors.back().get();
}

TError* TErrorList::getError(std::int64_t index) const
{
    // The largest 32-bit integer asks for the newest error. In an empty list this becomes -1,
    // which the range check below answers with nullptr.
    if (index == std::numeric_limits<std::int32_t>::max())
        index = static_cast<std::int64_t>(m_errors.size()) - 1;
    if (index < 0 || index >= static_cast<std::int64_t>(m_errors.size()))
        return nullptr;
    return m_errors[static_cast<std::size_t>(index)].get();
}

void setPlainMessageSink(PlainMessageSink sink)
{
    g_plainSink = sink ? sink : &plainToStderr;
}

TError* addError(TErrorList* list, Status c, std::string_view message)
{
    if (list)
        return list->addError(c, message);
    // Without a list the error is only reported, not kept, so the caller gets nullptr and must not
    // write to the result unchecked.
    g_plainSink(errorText(c) + "\r" + std::string(message));
    return nullptr;
}
