#include "foundation/SLUnit.h"

#include "foundation/StatusMsgList.h"
#include "foundation/Utf16.h"
#include "platform/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kLoadRoutine = "SLUnit.loadFileToStringlist()";
constexpr const char* kLoadAnsiRoutine = "SLUnit.loadAnsiFileToStringlist()";
constexpr const char* kLoadUtf16Routine = "SLUnit.loadUtf16FileToStringlist()";
constexpr const char* kSaveRoutine = "SLUnit.saveToFile_asAnsi()";
constexpr const char* kDetourRoutine = "SLUnit.saveToFile_asAnsi_detourTMP()";

// Plain message box for technical faults; the widget layer's box is reached through the program's debug-message
// routine once that is available, until then standard error carries the text.
void debugShowMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

enum class Bom { NotTested, FileErr, NoBom, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

Bom detectBom(const unsigned char* b, std::size_t n, std::size_t& markLength)
{
    markLength = 0;
    if (n < 2)
        return Bom::NoBom;
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return markLength = 4, Bom::Utf32LE;
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return markLength = 4, Bom::Utf32BE;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return markLength = 3, Bom::Utf8;
    if (b[0] == 0xFF && b[1] == 0xFE)
        return markLength = 2, Bom::Utf16LE;
    if (b[0] == 0xFE && b[1] == 0xFF)
        return markLength = 2, Bom::Utf16BE;
    return Bom::NoBom;
}

// Reads the mark at the start of an open file and leaves the position behind it.
Bom skipFileBom(int fd, std::int64_t size, std::size_t& markLength)
{
    markLength = 0;
    if (fd < 0)
        return Bom::FileErr;
    if (size < 2)
        return Bom::NoBom;
    unsigned char head[4];
    const std::size_t want = size < 4 ? static_cast<std::size_t>(size) : 4;
    if (readAll(fd, reinterpret_cast<char*>(head), want) != static_cast<std::int64_t>(want)) {
        ::lseek(fd, 0, SEEK_SET);
        return Bom::FileErr;
    }
    const Bom bom = detectBom(head, want, markLength);
    if (::lseek(fd, static_cast<off_t>(markLength), SEEK_SET) < 0)
        return Bom::FileErr;
    return bom;
}

// "Opened without sharing": a shared lock keeps writers of this program out while the file is read.
int openForReadingUnshared(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isReadOnlyFile(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Creates or empties the file for writing, holding an exclusive lock; a read-only file is made writable once.
// The content is only cut once the lock is held, so that a file another process holds stays intact.
int createFileForWrite(const std::string& name)
{
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES && isReadOnlyFile(name)) {
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0 && ::chmod(name.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0)
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return -1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Size of a regular file; -1 when there is none.
std::int64_t fileSize64(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Collects one line across block boundaries and hands finished lines to the list.
template <typename Unit>
class LineSplitter {
public:
    explicit LineSplitter(std::basic_string<Unit>& line) : m_line(line) {}

    template <typename Store>
    void scan(const Unit* data, std::size_t n, Store&& store)
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Unit c = data[i];
            if (c == Unit(10) && m_afterCr) {
                m_afterCr = false;
                start = i + 1;
                continue;
            }
            m_afterCr = false;
            if (c == Unit(0)) {
                m_sawZero = true;
            } else if (c == Unit(13)) {
                m_line.append(data + start, i - start);
                store(m_line);
                m_line.clear();
                m_afterCr = true;
                start = i + 1;
            }
        }
        m_line.append(data + start, n - start);
    }

    bool sawZero() const { return m_sawZero; }

private:
    std::basic_string<Unit>& m_line;
    bool m_afterCr = false;
    bool m_sawZero = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TQStringList

std::string TQStringList::getValue(std::string_view name) const
{
    if (name.empty())
        return {};
    if (name.size() > kMaxNameLength) {
        debugShowMessage("Name too long: " + std::string(name));
        return {};
    }
    const std::size_t keyLength = name.size() + 1;
    for (const Item& item : m_items) {
        const std::string& line = item.text;
        if (line.size() < keyLength || line[name.size()] != '=')
            continue;
        bool match = true;
        for (std::size_t i = 0; i < name.size() && match; ++i)
            match = upperAscii(line[i]) == upperAscii(name[i]);
        if (match)
            return line.substr(keyLength);
    }
    return {};
}

std::string TQStringList::getValue(char letter) const
{
    const char key = upperAscii(letter);
    for (const Item& item : m_items) {
        const std::string& line = item.text;
        if (line.size() >= 2 && upperAscii(line[0]) == key && line[1] == '=')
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

Status loadAnsiFileToStringlist(int fd, std::int64_t size, TStringList* list, std::uint16_t codePage)
{
    if (!list || fd < 0) {
        logStatus(4, Status::ParameterError, kLoadAnsiRoutine);
        return Status::ParameterError;
    }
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
    LineSplitter<char> splitter(line);
    auto store = [&](const std::string& bytes) {
        if (cp == kCodePageUtf8) {
            list->insertItem(lineIndex++, bytes);
        } else {
            (void)codePageToUtf8(bytes, cp, converted);
            list->insertItem(lineIndex++, converted);
        }
    };

    std::int64_t left = size;
    while (left > 0) {
        const std::size_t want = left < static_cast<std::int64_t>(block.size()) ? static_cast<std::size_t>(left)
                                                                              : block.size();
        const std::int64_t got = readAll(fd, block.data(), want);
        if (got != static_cast<std::int64_t>(want)) {
            logStatus(4, Status::FileReadError, kLoadAnsiRoutine, "FileRead() bytes read = " + std::to_string(got));
            return Status::FileReadError;
        }
        splitter.scan(block.data(), want, store);
        left -= got;
    }
    if (!line.empty())
        store(line);
    return splitter.sawZero() ? Status::DataContainsZeros : Status::Ok;
}

Status loadUtf16FileToStringlist(int fd, std::int64_t size, TStringList* list)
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
    LineSplitter<char16_t> splitter(line);
    auto store = [&](const std::u16string& text) { list->insertItem(lineIndex++, utf16ToUtf8(text)); };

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
    }
    if (!line.empty())
        store(line);
    return splitter.sawZero() ? Status::DataContainsZeros : Status::Ok;
}

Status loadFileToStringlist(const std::string& fileName, TStringList* list, bool clearFirst, bool detectBOM,
                            std::uint16_t codePage)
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
    const int fd = openForReadingUnshared(fileName);
    if (fd < 0) {
        logStatus(3, Status::CannotOpenFile, kLoadRoutine, "FileOpen() failed", fileName);
        return Status::CannotOpenFile;
    }
    Bom bom = Bom::NotTested;
    if (detectBOM) {
        std::size_t markLength = 0;
        bom = skipFileBom(fd, size, markLength);
        if (bom == Bom::FileErr) {
            ::close(fd);
            return Status::FileReadError;
        }
        size -= static_cast<std::int64_t>(markLength);
    }
    list->beginUpdate();
    if (clearFirst)
        list->clear();
    if (codePage == kCodePageUtf16LE && (bom == Bom::NotTested || bom == Bom::NoBom))
        bom = Bom::Utf16LE;
    Status status = Status::Ok;
    if (bom == Bom::Utf8)
        status = loadAnsiFileToStringlist(fd, size, list, kCodePageUtf8);
    else if (bom == Bom::Utf16LE)
        status = loadUtf16FileToStringlist(fd, size, list);
    else
        status = loadAnsiFileToStringlist(fd, size, list, codePage);
    ::close(fd);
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
    std::string converted;
    std::int64_t total = 0;
    const int n = list->count();
    for (int i = 0; i < n; ++i) {
        (void)utf8ToCodePage(list->strings(i), gAnsiCodePage, converted);
        buffer += converted;
        buffer += "\r\n";
        if (buffer.size() < kTextWriteFlushAt && i + 1 < n)
            continue;
        const std::size_t written = writeAll(fd, buffer);
        if (written != buffer.size()) {
            logStatus(4, Status::FileWriteError, kSaveRoutine, "FileWrite() bytes written = " + std::to_string(written));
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
    const int fd = createFileForWrite(fileName);
    if (fd < 0) {
        logStatus(4, Status::CannotCreateFile, kSaveRoutine, {}, fileName);
        return false;
    }
    bool ok = writeLinesAnsi(fd, list) >= 0;
    if (ok && ::fsync(fd) != 0) {
        logStatus(3, Status::FileWriteError, kSaveRoutine, {}, fileName);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        logStatus(3, Status::FileWriteError, kSaveRoutine, {}, fileName);
        ok = false;
    }
    if (ok) {
        logStatus(0, Status::Ok, kSaveRoutine, "File saved: Ok", fileName);
        return true;
    }
    // A partial file must not pass for the saved list.
    if (::unlink(fileName.c_str()) != 0 && errno != ENOENT)
        logStatus(3, Status::CannotDeleteFile, kSaveRoutine, {}, fileName);
    return false;
}

bool saveToFile_asAnsi_detourTMP(const TStringList* list, const std::string& fileName, bool keepBackup,
                                 FileStamp* stamp)
{
    if (!list || fileName.empty()) {
        logStatus(4, Status::ParameterError, kDetourRoutine);
        return false;
    }
    logStatus(0, Status::FunctionCall, kDetourRoutine, {}, fileName);
    const std::string temporary = createTempFileBeside(fileName);
    if (temporary.empty() || !saveToFile_asAnsi(list, temporary)) {
        debugShowMessage("Cannot write file\r" + temporary);
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        return false;
    }
    if (stamp && !readFileStamp(temporary, *stamp)) {
        debugShowMessage("Cannot get time stamp of file\r" + temporary);
        return false;
    }
    if (replaceFileWith(temporary, fileName, keepBackup))
        return true;
    logStatus(3, Status::CannotRenameFile, kDetourRoutine, temporary + "\r" + fileName, temporary);
    debugShowMessage(errorTextWithDetail(Status::CannotRenameFile, temporary + "\r" + fileName));
    ::unlink(temporary.c_str());
    return false;
}
