/*
 * Has a helper program draw a metafile and receives the picture as a bitmap.
 * convertMetafileToBitmap builds the arguments and passes the bytes to runHelperProgram, while
 * TBitmapAnswer takes the output: first a header line, which readHeader checks against the limits,
 * then pixels written straight into the image. Afterwards the way the run ended, the exit code and
 * the completeness of the pixels are checked in that order, and each failure gives a log line and
 * an empty conversion with its status. The program path and the limits are shared settings, read
 * at the start of each conversion.
 */
#include "foundation/MetafileConverter.h"

#include "foundation/HelperProcess.h"
#include "foundation/StatusMsgList.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace
{

// Function-local, so that a setter called while another file's globals are made finds them made.
std::string& program()
{
    static std::string path;
    return path;
}

TMetafileConverterLimits& limitsInUse()
{
    static TMetafileConverterLimits limits;
    return limits;
}

TStatusResult refusal(Status code, const char* message)
{
    return {code, message};
}

// "<width> <height> <bitmap width> <bitmap height>" is far shorter.
constexpr qsizetype kMaxHeaderBytes = 64;

void logRefusal(int level, Status code, const std::string& why, const std::string& helper)
{
    logStatus(level, code, "MetafileConverter.convertMetafileToBitmap()", why, helper);
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

// Starts from a fresh conversion, so a picture size already taken from the header is not handed
// out with a refusal.
TMetafileConversion refused(Status code, const char* message)
{
    TMetafileConversion conversion;
    conversion.result = {code, message};
    return conversion;
}

// Reads the answer's first line: the picture's size, and the bitmap it announces made empty (null for none). False
// when the line is malformed, or the bitmap is not the one asked for or holds more pixels than allowed.
bool readHeader(const QByteArray& header, const TMetafileConverterLimits& limits, bool bitmapAsked,
                TMetafileConversion& conversion, QImage& bitmap)
{
    const QList<QByteArray> fields = header.split(' ');
    // Two blanks in a row make an empty field, which fails here through the count or below in
    // toInt. A good line is "800 600 400 300": picture 800 x 600, bitmap 400 x 300.
    if (fields.size() != 4)
        return false;
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool ok = false;
        values[i] = fields[static_cast<qsizetype>(i)].toInt(&ok);
        // The picture's size is never 0; the bitmap's only when none was asked for.
        const int least = i < 2 || bitmapAsked ? 1 : 0;
        if (!ok || values[i] < least)
            return false;
    }
    conversion.width = values[0];
    conversion.height = values[1];
    // With no bitmap asked for, the image stays null and the header must announce 0 0.
    if (!bitmapAsked)
        return values[2] == 0 && values[3] == 0;
    // Multiplied in 64 bits: 65536 x 65536 is 4294967296, which an int cannot hold. The check
    // comes before the image is made, so an oversized announcement allocates nothing.
    if (std::int64_t(values[2]) * values[3] > limits.maxBitmapPixels)
        return false;
    // At 4 bytes a pixel the rows have no padding, so the pixel stream fills the image's memory
    // from start to end. A failed allocation leaves the image null and counts as a bad header.
    bitmap = QImage(values[2], values[3], QImage::Format_ARGB32_Premultiplied);
    return !bitmap.isNull();
}

} // namespace

std::string metafileConverterProgram()
{
    return program().empty() ? helperProgramPath(kMetafileHelperName) : program();
}

void setMetafileConverterProgram(std::string path)
{
    program() = std::move(path);
}

TMetafileConverterLimits metafileConverterLimits()
{
    return limitsInUse();
}

void setMetafileConverterLimits(const TMetafileConverterLimits& limits)
{
    limitsInUse() = limits;
}

namespace
{

// The answer's first line, then its pixels straight into the bitmap: nothing beyond the bitmap the program allowed
// is ever held.
class TBitmapAnswer : public IHelperAnswer
{
public:
    TBitmapAnswer(const TMetafileConverterLimits& limits, bool bitmapAsked, TMetafileConversion& conversion)
        : m_limits(limits), m_bitmapAsked(bitmapAsked), m_conversion(conversion)
    {
    }

    // Says where the next output bytes go and how many fit. Once the bitmap is full, or when there
    // is none, it still offers the scratch buffer, so that surplus output arrives and took can
    // turn it down.
    char* room(std::size_t& size) override
    {
        if (!m_bitmap.isNull() && m_filled < m_bitmap.sizeInBytes()) {
            size = static_cast<std::size_t>(m_bitmap.sizeInBytes() - m_filled);
            return reinterpret_cast<char*>(m_bitmap.bits()) + m_filled;
        }
        // The header a byte at a time, so that no pixel is read before the bitmap is made.
        size = m_headerRead ? m_scratch.size() : 1;
        m_intoScratch = true;
        return m_scratch.data();
    }

    // Accounts for bytes written to the place room gave last; m_intoScratch carries that choice
    // over, so each call must follow its own room call. False means that the answer is
    // unacceptable.
    bool took(std::size_t count) override
    {
        if (!m_intoScratch) {
            m_filled += static_cast<qsizetype>(count);
            return true;
        }
        m_intoScratch = false;
        if (m_headerRead)
            return false; // more than the bitmap
        if (m_scratch[0] != '\n') {
            m_header.append(m_scratch[0]);
            // The 65th byte without a line break refuses the answer, so a helper that writes no
            // line end cannot make the header grow on.
            return m_header.size() <= kMaxHeaderBytes;
        }
        m_headerRead = true;
        return readHeader(m_header, m_limits, m_bitmapAsked, m_conversion, m_bitmap);
    }

    // Without a bitmap sizeInBytes is 0, so the header alone completes the answer.
    bool complete() const { return m_headerRead && m_filled == m_bitmap.sizeInBytes(); }
    QImage takeBitmap() { return std::move(m_bitmap); }

private:
    // Both references must outlive the answer; the picture's size is written through m_conversion
    // while the helper is still running.
    const TMetafileConverterLimits& m_limits;
    bool m_bitmapAsked;
    TMetafileConversion& m_conversion;
    QByteArray m_header;
    bool m_headerRead = false;
    QImage m_bitmap;
    qsizetype m_filled = 0;
    std::array<char, 256> m_scratch{};
    bool m_intoScratch = false;
};

} // namespace

TMetafileConversion convertMetafileToBitmap(const QByteArray& bytes, std::string_view kind, int width, int height,
                                            QSize bitmapSize, const THelperWaitShown& wait)
{
    TMetafileConversion conversion;
    // A copy, because messages may run during the wait: a change of the settings then affects the
    // next conversion, not the checks of this one.
    const TMetafileConverterLimits limits = limitsInUse();
    const std::string helper = metafileConverterProgram();
    if (!isHelperProgram(helper)) {
        logRefusal(4, Status::DllNotFound, "the metafile helper program is missing", helper);
        conversion.result = refusal(Status::DllNotFound, "The metafile converter is missing");
        return conversion;
    }
    // The order is the helper's argument order. Negative sizes become 0, so the default QSize of
    // -1 x -1 goes out as "0 0", no bitmap, and the pixel limit is at least 1.
    const std::vector<std::string> arguments{std::string(kind),
                                             std::to_string(std::max<std::int64_t>(limits.maxBitmapPixels, 1)),
                                             std::to_string(std::max(bitmapSize.width(), 0)),
                                             std::to_string(std::max(bitmapSize.height(), 0)),
                                             std::to_string(std::max(width, 0)),
                                             std::to_string(std::max(height, 0))};
    // isEmpty holds as soon as one side is 0 or less, so a bitmap is expected only when both sides
    // are positive.
    TBitmapAnswer answer(limits, !bitmapSize.isEmpty(), conversion);
    const THelperRun run =
        runHelperProgram(helper, arguments, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         answer, {limits.timeoutMs, limits.addressSpaceBytes}, wait);

    switch (run.end) {
    case THelperRun::TEnd::NotStarted:
        logRefusal(3, Status::InternalError, "the metafile helper could not be started: " + errnoText(run.startError),
                   helper);
        return refused(Status::InternalError, "The metafile converter could not be started");
    case THelperRun::TEnd::TimedOut:
        // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 30000 ms gives
        // 30.
        logRefusal(2, Status::Terminated,
                   "the metafile helper took longer than " + std::to_string((limits.timeoutMs + 999) / 1000) +
                       " s and was stopped",
                   helper);
        return refused(Status::Terminated, "The metafile conversion took too long");
    case THelperRun::TEnd::Stopped:
        logRefusal(2, Status::ToTerminate, "the metafile helper was stopped by the user", helper);
        return refused(Status::ToTerminate, "The metafile conversion was stopped");
    case THelperRun::TEnd::BadAnswer:
        logRefusal(4, Status::DataError, "the metafile helper's answer is no bitmap within the allowed size", helper);
        return refused(Status::NumberTooBig, "The metafile gives too large a picture");
    case THelperRun::TEnd::Signalled:
        logRefusal(3, Status::DllError, "the metafile helper crashed (signal " + std::to_string(run.signal) + ")",
                   helper);
        return refused(Status::DllError, "The metafile converter crashed");
    case THelperRun::TEnd::Exited:
        break;
    }
    // The exit codes with a meaning of their own are tested before the general test for non-zero,
    // which would otherwise report them as a file that cannot be converted.
    if (run.exitCode == kMetafileHelperOutOfMemory) {
        logRefusal(2, Status::OutOfMemory,
                   "the metafile needs more memory than the helper may take (" +
                       std::to_string(limits.addressSpaceBytes >> 20) + " MB)",
                   helper);
        return refused(Status::OutOfMemory, "The metafile needs too much memory");
    }
    if (run.exitCode == kHelperExecFailed) {
        logRefusal(4, Status::DllNotFound, "the metafile helper program could not be run", helper);
        return refused(Status::DllNotFound, "The metafile converter is missing");
    }
    if (run.exitCode != 0) {
        logRefusal(2, Status::DataError,
                   "the metafile helper could not convert the file (exit code " + std::to_string(run.exitCode) + ")",
                   helper);
        return refused(Status::DataError, "The metafile could not be converted");
    }
    // Exit code 0 alone is not enough: the helper may have ended before the header's line break or
    // before the last pixel.
    if (!answer.complete()) {
        logRefusal(4, Status::IncompleteData, "the metafile helper's bitmap is incomplete", helper);
        return refused(Status::IncompleteData, "The metafile could not be converted");
    }
    // Width and height are already in place, as readHeader stored them when the header arrived.
    conversion.bitmap = answer.takeBitmap();
    conversion.result = {Status::Ok, {}};
    return conversion;
}
