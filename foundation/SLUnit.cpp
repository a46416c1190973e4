#include "foundation/SLUnit.h"

#include "foundation/EncodingDetect.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>
#include <limits>
#include <vector>

namespace
{

constexpr const char* kLoadRoutine = "SLUnit.loadFileToStringlist()";
constexpr const char* kLoadAnsiRoutine = "SLUnit.loadAnsiFileToStringlist()";
constexpr const char* kLoadUtf16Routine = "SLUnit.loadUtf16FileToStringlist()";
constexpr const char* kSaveRoutine = "SLUnit.saveToFile_asAnsi()";
constexpr const char* kDetourRoutine = "SLUnit.saveToFile_asAnsi_detourTMP()";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Collects one line across block boundaries and hands finished lines to the list; a line that lies whole in one
// block is handed over without a copy.
template <typename Unit> class LineSplitter
{
public:
    LineSplitter(std::basic_string<Unit>& line, LineEnds lineEnds)
        : m_line(line), m_lfEnds(lineEnds == LineEnds::CrOrLf)
    {
    }

    template <typename Store> void scan(const Unit* data, std::size_t n, Store&& store)
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Unit c = data[i];
            if (c > Unit(13) && !m_afterCr)
                continue; // the common case: no line end, no NUL, nothing to reset
            if (c == Unit(10) && m_afterCr) {
                m_afterCr = false;
                start = i + 1;
                continue;
            }
            m_afterCr = false;
            if (c == Unit(0)) {
                m_sawZero = true;
            } else if (c == Unit(13) || (c == Unit(10) && m_lfEnds)) {
                if (m_line.empty()) {
                    store(std::basic_string_view<Unit>(data + start, i - start));
                } else {
                    m_line.append(data + start, i - start);
                    store(std::basic_string_view<Unit>(m_line));
                    m_line.clear();
                }
                m_afterCr = c == Unit(13);
                start = i + 1;
            }
        }
        m_line.append(data + start, n - start);
    }

    bool sawZero() const { return m_sawZero; }

private:
    std::basic_string<Unit>& m_line;
    bool m_lfEnds = false;
    bool m_afterCr = false;
    bool m_sawZero = false;
};

// Line ends per byte of one sample of the file; with lfEnds an LF that follows no CR ends a line too.
double lineEndsPerByte(const char* data, std::size_t n, bool lfEnds)
{
    if (n == 0)
        return 0.0;
    std::size_t ends = 0;
    for (std::size_t i = 0; i < n; ++i)
        ends += data[i] == '\r' || (lfEnds && data[i] == '\n' && (i == 0 || data[i - 1] != '\r'));
    return static_cast<double>(ends) / static_cast<double>(n);
}

// Lines per byte of the whole file. The first block alone is a poor guide: a data file's lines grow longer
// towards its end (larger ids, more fields), so a large file also has a block from its middle and one from its
// end sampled (read at their offsets, the file position unchanged) and the three weighed as Simpson's rule
// weighs them. start is the file offset of the first block; negative when the file cannot be read at offsets.
double estimatedLinesPerByte(int fd, std::int64_t start, std::int64_t size, std::string_view first, bool lfEnds,
                             std::vector<char>& scratch)
{
    const double atStart = lineEndsPerByte(first.data(), first.size(), lfEnds);
    const auto blockBytes = static_cast<std::int64_t>(scratch.size());
    if (start < 0 || size < 4 * blockBytes)
        return atStart;
    auto sampleAt = [&](std::int64_t offset, double& rate) {
        const ssize_t got = ::pread(fd, scratch.data(), scratch.size(), static_cast<off_t>(start + offset));
        if (got <= 0)
            return false;
        rate = lineEndsPerByte(scratch.data(), static_cast<std::size_t>(got), lfEnds);
        return true;
    };
    double atMiddle = 0;
    double atEnd = 0;
    if (!sampleAt((size - blockBytes) / 2, atMiddle) || !sampleAt(size - blockBytes, atEnd))
        return atStart;
    return (atStart + 4 * atMiddle + atEnd) / 6;
}

// Room for lines in the list, at most about one per 32 bytes of the file still to come: lines far shorter than a
// record line do not make it reserve more than about the file's own size.
void reserveLines(TStringList& list, double linesPerByte, std::int64_t bytesLeft)
{
    std::int64_t estimate = static_cast<std::int64_t>(linesPerByte * static_cast<double>(bytesLeft) * 1.02) + 16;
    estimate = std::min<std::int64_t>(estimate, bytesLeft / 32 + 16);
    // Grown again later, by no less than half: a file of far more lines than estimated moves each line a few times,
    // not once for every sixteenth the list grows.
    estimate = std::max<std::int64_t>(estimate, list.count() / 2);
    estimate = std::min<std::int64_t>(estimate, std::numeric_limits<int>::max() / 2 - list.count());
    list.setCapacity(list.count() + static_cast<int>(estimate));
}

// After the last block: an estimate that came out well above the lines read gives the unused slots back, keeping
// a little room for lines added later.
void trimEstimatedCapacity(TStringList& list)
{
    const int lines = list.count();
    if (list.capacity() - lines > lines / 16 + 64)
        list.trimCapacity(lines / 64 + 16);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TQStringList

std::string TQStringList::getValue(std::string_view name) const
{
    if (name.empty())
        return {};
    if (name.size() > kMaxNameLength) {
        DebugShowMessage("Name too long: " + std::string(name));
        return {};
    }
    const std::size_t keyLength = name.size() + 1;
    for (const std::string& line : texts()) {
        if (line.size() < keyLength || line[name.size()] != '=')
            continue;
        bool match = true;
        for (std::size_t i = 0; i < name.size() && match; ++i)
            match = asciiUpper(line[i]) == asciiUpper(name[i]);
        if (match)
            return line.substr(keyLength);
    }
    return {};
}

std::string TQStringList::getValue(char letter) const
{
    const char key = asciiUpper(letter);
    for (const std::string& line : texts()) {
        if (line.size() >= 2 && asciiUpper(line[0]) == key && line[1] == '=')
            return line.substr(2);
    }
    return {};
}

bool TQStringList::setValueX(std::string_view name, std::string_view value)
{
    if (name.empty())
        return false;
    const int index = indexOfName(name);
    if (index < 0) {
        if (value.empty())
            return false;
        add(std::string(name) + '=' + std::string(value));
        return true;
    }
    const std::string& line = strings(index);
    const std::string_view current =
        line.size() > name.size() ? std::string_view(line).substr(name.size() + 1) : std::string_view();
    if (current == value)
        return false;
    setString(index, std::string(name) + '=' + std::string(value));
    return true;
}

bool TQStringList::deleteValue(std::string_view name)
{
    if (name.empty())
        return false;
    const int index = indexOfName(name);
    if (index < 0)
        return false;
    erase(index);
    return true;
}

void TQStringList::addStrings(const TStringList& other)
{
    if (other.count() == 0)
        return;
    if (&other == this) {
        const TStringList copy(other);
        addStrings(copy);
        return;
    }
    beginUpdate();
    const int total = count() + other.count();
    if (capacity() < total)
        setCapacity(total);
    for (const Item& item : other.items())
        addObject(item.text, item.object);
    endUpdate();
}

// ---------------------------------------------------------------------------------------------------------------
// Reading

namespace
{

// The 8-bit reader of a file or of another source of blocks; sampleFd, when not -1, lets a large file's estimate of
// its lines sample blocks from its middle and end.
Status loadAnsiBlocks(const TTextBlockRead& read, int sampleFd, std::int64_t size, TStringList* list,
                      std::uint16_t codePage, LineEnds lineEnds, const TReadProgress& progress)
{
    if (size < 1)
        return Status::Ok;
    const std::uint16_t cp = resolveCodePage(codePage);
    if (!isCodePageSupported(cp)) {
        logStatus(4, Status::ParameterError, kLoadAnsiRoutine, "Code page not supported: " + std::to_string(cp));
        return Status::ParameterError;
    }

    std::vector<char> block(kTextReadBlockBytes);
    std::string line;
    line.reserve(1000);
    std::string converted;
    int lineIndex = 0;
    LineSplitter<char> splitter(line, lineEnds);
    const bool keepsAscii = codePageKeepsAscii(cp);
    // The list gets room for the lines the file is estimated to hold once the first block is read, so that it is
    // not grown by doubling (which leaves up to half its slots unused); should the estimate prove short, the room
    // grows by a new estimate for the rest of the file.
    const std::int64_t start = sampleFd < 0 ? -1 : static_cast<std::int64_t>(::lseek(sampleFd, 0, SEEK_CUR));
    double linesPerByte = -1;
    std::int64_t left = size;
    auto growRoom = [&] {
        const std::int64_t done = size - left;
        const double rate = done > 0 ? std::max(linesPerByte, lineIndex / static_cast<double>(done)) : linesPerByte;
        reserveLines(*list, rate, left + static_cast<std::int64_t>(block.size()));
    };
    auto store = [&](std::string_view bytes) {
        if (linesPerByte >= 0 && list->count() == list->capacity())
            growRoom();
        // Where the page agrees with ASCII, an ASCII line is taken as it is, copied once.
        if (cp == kCodePageUtf8 || (keepsAscii && isAsciiText(bytes))) {
            list->insertItem(lineIndex++, std::string(bytes));
        } else {
            // A copy of exact size: the conversion's buffer is reserved with room to spare and is reused.
            (void)codePageToUtf8(bytes, cp, converted);
            list->insertItem(lineIndex++, std::string(converted));
        }
    };

    while (left > 0) {
        const std::size_t want =
            left < static_cast<std::int64_t>(block.size()) ? static_cast<std::size_t>(left) : block.size();
        const std::int64_t got = read(block.data(), want);
        if (got != static_cast<std::int64_t>(want)) {
            logStatus(4, Status::FileReadError, kLoadAnsiRoutine, "FileRead() bytes read = " + std::to_string(got));
            return Status::FileReadError;
        }
        if (left == size && left > static_cast<std::int64_t>(want)) {
            std::vector<char> sample(block.size());
            linesPerByte = estimatedLinesPerByte(sampleFd, start, size, std::string_view(block.data(), want),
                                                 lineEnds == LineEnds::CrOrLf, sample);
            reserveLines(*list, linesPerByte, size);
        }
        splitter.scan(block.data(), want, store);
        left -= got;
        if (progress)
            progress(size - left, size);
    }
    if (!line.empty())
        store(line);
    if (size > static_cast<std::int64_t>(block.size()))
        trimEstimatedCapacity(*list);
    return splitter.sawZero() ? Status::DataContainsZeros : Status::Ok;
}

} // namespace

Status loadAnsiFileToStringlist(int fd, std::int64_t size, TStringList* list, std::uint16_t codePage, LineEnds lineEnds,
                                const TReadProgress& progress)
{
    if (!list || fd < 0) {
        logStatus(4, Status::ParameterError, kLoadAnsiRoutine);
        return Status::ParameterError;
    }
    return loadAnsiBlocks([fd](char* buffer, std::size_t count) { return readAll(fd, buffer, count); }, fd, size, list,
                          codePage, lineEnds, progress);
}

Status loadAnsiTextToStringlist(const TTextBlockRead& read, std::int64_t size, TStringList* list,
                                std::uint16_t codePage, LineEnds lineEnds)
{
    if (!list || !read) {
        logStatus(4, Status::ParameterError, kLoadAnsiRoutine);
        return Status::ParameterError;
    }
    return loadAnsiBlocks(read, -1, size, list, codePage, lineEnds, {});
}

Status loadUtf16FileToStringlist(int fd, std::int64_t size, TStringList* list, LineEnds lineEnds,
                                 const TReadProgress& progress)
{
    if (!list || fd < 0) {
        logStatus(4, Status::ParameterError, kLoadUtf16Routine);
        return Status::ParameterError;
    }
    std::int64_t unitsLeft = size / 2;
    if (unitsLeft < 1)
        return Status::Ok;

    std::vector<char> bytes(kTextReadBlockUnits * 2);
    std::u16string units;
    std::u16string line;
    line.reserve(1000);
    int lineIndex = 0;
    LineSplitter<char16_t> splitter(line, lineEnds);
    auto store = [&](std::u16string_view text) { list->insertItem(lineIndex++, utf16ToUtf8(text)); };

    while (unitsLeft > 0) {
        const std::size_t wantUnits = unitsLeft < static_cast<std::int64_t>(kTextReadBlockUnits)
                                          ? static_cast<std::size_t>(unitsLeft)
                                          : kTextReadBlockUnits;
        const std::size_t wantBytes = wantUnits * 2;
        const std::int64_t got = readAll(fd, bytes.data(), wantBytes);
        if (got != static_cast<std::int64_t>(wantBytes)) {
            logStatus(4, Status::FileReadError, kLoadUtf16Routine, "FileRead() bytes read = " + std::to_string(got));
            return Status::FileReadError;
        }
        units = utf16LEBytesToUnits(std::string_view(bytes.data(), wantBytes));
        splitter.scan(units.data(), units.size(), store);
        unitsLeft -= static_cast<std::int64_t>(wantUnits);
        if (progress)
            progress(size / 2 - unitsLeft, size / 2);
    }
    if (!line.empty())
        store(line);
    return splitter.sawZero() ? Status::DataContainsZeros : Status::Ok;
}

Status loadFileToStringlist(const std::string& fileName, TStringList* list, bool clearFirst, bool detectBOM,
                            std::uint16_t codePage, LineEnds lineEnds, const TReadProgress& progress)
{
    if (fileName.empty() || !list) {
        logStatus(2, Status::ParameterError, kLoadRoutine, {}, fileName);
        return Status::ParameterError;
    }
    std::int64_t size = fileSize64(fileName);
    if (size < 0) {
        logStatus(2, Status::FileNotFound, kLoadRoutine, "getFileSize64() failed", fileName);
        return Status::FileNotFound;
    }
    if (size == 0) {
        if (clearFirst)
            list->clear();
        return Status::Ok;
    }
    // Read with a shared lock: no writer of the program can change the file while it is read.
    TFileHandle file;
    std::int64_t openedSize = 0;
    if (!isOk(openFileRetry(fileName, FileOpenMode::ReadShared, 1, file, openedSize))) {
        logStatus(3, Status::CannotOpenFile, kLoadRoutine, "FileOpen() failed", fileName);
        return Status::CannotOpenFile;
    }
    const int fd = file.fd();
    BOMType bom = BOMType::bomNotTested;
    if (detectBOM) {
        int markLength = 0;
        bom = skipFileBOM(fd, size, markLength);
        if (bom == BOMType::bomFileErr)
            return Status::FileReadError;
        size -= markLength;
    }
    list->beginUpdate();
    if (clearFirst)
        list->clear();
    if (codePage == kCodePageUtf16LE && (bom == BOMType::bomNotTested || bom == BOMType::bomNoBOM))
        bom = BOMType::bomUTF16LE;
    Status status = Status::Ok;
    if (bom == BOMType::bomUTF8)
        status = loadAnsiFileToStringlist(fd, size, list, kCodePageUtf8, lineEnds, progress);
    else if (bom == BOMType::bomUTF16LE)
        status = loadUtf16FileToStringlist(fd, size, list, lineEnds, progress);
    else
        status = loadAnsiFileToStringlist(fd, size, list, codePage, lineEnds, progress);
    file.release();
    list->endUpdate();
    return status;
}

// ---------------------------------------------------------------------------------------------------------------
// Writing

std::int64_t writeLinesAnsi(int fd, const TStringList* list)
{
    if (!list || fd < 0) {
        logStatus(4, Status::ParameterError, kSaveRoutine);
        return -1;
    }
    std::string buffer;
    try {
        buffer.reserve(kTextWriteInitialSize);
    } catch (const std::bad_alloc&) {
        logStatus(4, Status::OutOfMemory, kSaveRoutine);
        return -1;
    }
    const int n = list->count();
    // A text the ANSI code page cannot hold would come back with '?' in place of its characters: such a file is
    // written as UTF-8 behind a byte-order mark, which every reader takes. Only at the start of a file, where the
    // mark belongs.
    // ASCII lines (nearly all: stored values are ASCII) go to the buffer as they are where the page agrees with it.
    const bool keepsAscii = codePageKeepsAscii(gAnsiCodePage);
    bool asUtf8 = false;
    if (::lseek(fd, 0, SEEK_CUR) <= 0) {
        for (int i = 0; i < n && !asUtf8; ++i) {
            const std::string& line = list->strings(i);
            asUtf8 = !(keepsAscii && isAsciiText(line)) && !fitsCodePage(line, gAnsiCodePage);
        }
    }
    if (asUtf8)
        buffer += kUtf8Mark;
    std::string converted;
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const std::string& line = list->strings(i);
        if (asUtf8 || (keepsAscii && isAsciiText(line))) {
            buffer += line;
        } else {
            (void)utf8ToCodePage(line, gAnsiCodePage, converted);
            buffer += converted;
        }
        buffer += "\r\n";
        if (buffer.size() < kTextWriteFlushAt && i + 1 < n)
            continue;
        const std::size_t written = writeAll(fd, buffer);
        if (written != buffer.size()) {
            logStatus(4, Status::FileWriteError, kSaveRoutine,
                      "FileWrite() bytes written = " + std::to_string(written));
            return -1;
        }
        total += static_cast<std::int64_t>(written);
        buffer.clear();
    }
    return total;
}

bool saveToFile_asAnsi(const TStringList* list, const std::string& fileName)
{
    logStatus(0, Status::FunctionCall, kSaveRoutine, {}, fileName);
    if (!list || fileName.empty()) {
        logStatus(4, Status::ParameterError, kSaveRoutine);
        return false;
    }
    // Written in place, so that the file keeps its owner and links; its old content is kept until the new one is
    // on disk, so that a failed save does not cost the file.
    TFileRewrite file;
    const Status opened = file.open(fileName);
    if (!isOk(opened)) {
        logStatus(4, Status::CannotCreateFile, kSaveRoutine,
                  opened == Status::CannotCreateFile ? std::string() : errorText(opened), fileName);
        return false;
    }
    bool ok = writeLinesAnsi(file.fd(), list) >= 0;
    if (ok && !isOk(file.commit())) {
        logStatus(3, Status::FileWriteError, kSaveRoutine, {}, fileName);
        ok = false;
    }
    if (ok) {
        logStatus(0, Status::Ok, kSaveRoutine, "File saved: Ok", fileName);
        return true;
    }
    const Status restored = file.restore();
    if (!isOk(restored))
        logStatus(3, restored, kSaveRoutine, "Old content not restored", fileName);
    return false;
}

bool saveToFile_asAnsi_detourTMP(const TStringList* list, const std::string& fileName, bool keepBackup,
                                 TFileSizeAndTime* sizeAndTime)
{
    if (!list || fileName.empty()) {
        logStatus(4, Status::ParameterError, kDetourRoutine);
        return false;
    }
    logStatus(0, Status::FunctionCall, kDetourRoutine, {}, fileName);
    std::string temporary;
    const int fd = openTempFileBeside(fileName, temporary);
    if (fd >= 0) {
        adoptPermissions(fd, fileName); // before the content: the new file is no more open to others than the old
        ::close(fd);
    }
    if (temporary.empty() || !saveToFile_asAnsi(list, temporary)) {
        // No free name beside the target names the target itself in the message.
        DebugShowMessage("Cannot write file\r" + (temporary.empty() ? fileName : temporary));
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        return false;
    }
    if (sizeAndTime && !getFileSizeAndTime(temporary, *sizeAndTime)) {
        DebugShowMessage("Cannot get time stamp of file\r" + temporary);
        return false;
    }
    // One rename replaces the target, so that its name never stands for a missing or partial file.
    if (forcedRenameFile(temporary, fileName, keepBackup))
        return true;
    deleteFileNowOrLater(temporary);
    return false;
}
