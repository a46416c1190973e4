#include "store/ItemLockUnit.h"

#include "foundation/CharRefs.h"
#include "foundation/HeldLocks.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/FileLock.h"
#include "store/AccessProtectUnit.h"
#include "store/StoreWait.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <climits>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kReadAttempts = 3;
constexpr int kReadPauseMs = 300;

std::vector<std::string> parseCommaText(std::string_view text)
{
    TStringList list;
    list.setCommaText(text);
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(list.count()));
    for (const auto& item : list.items())
        items.push_back(item.text);
    return items;
}

std::string makeCommaText(const std::vector<std::string>& items)
{
    TStringList list;
    for (const auto& item : items)
        list.add(item);
    return list.commaText();
}

std::string lineName(const std::string& line)
{
    return line.substr(0, line.find('='));
}

std::string lineValue(const std::string& line)
{
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    bool haveText = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            lines.push_back(current);
            current.clear();
            haveText = false;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
            haveText = true;
        }
    }
    if (haveText)
        lines.push_back(current);
    return lines;
}

std::atomic<std::int64_t> lockFileOpens{0};

// An open record-lock file; closed when it goes.
class LockFile
{
public:
    LockFile() = default;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // rightsOf: see openCreatingWithRightsOf (a file opened for writing is made where missing).
    bool open(const std::string& path, bool forWrite, const std::string& rightsOf = {})
    {
        close();
        lockFileOpens.fetch_add(1, std::memory_order_relaxed);
        m_fd = forWrite ? openCreatingWithRightsOf(path, O_RDWR | O_CLOEXEC, rightsOf)
                        : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        m_error = m_fd >= 0 ? 0 : errno;
        return m_fd >= 0;
    }
    int fd() const { return m_fd; }
    // The errno of the last open that failed, 0 after one that succeeded.
    int error() const { return m_error; }
    std::optional<std::string> readAll()
    {
        struct stat st {
        };
        if (::fstat(m_fd, &st) != 0)
            return std::nullopt;
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::pread(m_fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
        return text;
    }
    bool writeAll(const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::pwrite(m_fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return ::ftruncate(m_fd, static_cast<off_t>(text.size())) == 0;
    }

private:
    int m_fd = -1;
    int m_error = 0;
};

// The presence mark of an identity: one byte far past the end of the record-lock file, at a place taken from the
// identity (case folded). Two identities sharing a place only make a left line look present, which keeps it.
constexpr off_t kPresenceBase = off_t(1) << 40;
constexpr std::uint64_t kPresenceSlots = std::uint64_t(1) << 30;

off_t presenceOffset(std::string_view identity)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : trimBlanks(identity)) {
        h ^= static_cast<unsigned char>(asciiUpper(c));
        h *= 1099511628211ULL;
    }
    return kPresenceBase + static_cast<off_t>(h % kPresenceSlots);
}

struct flock presenceRange(off_t at)
{
    struct flock range {
    };
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = at;
    range.l_len = 1;
    range.l_pid = 0;
    return range;
}

// The mark is shared: every running instance of an identity holds it, so that it stays until the last one ends.
bool placePresence(int fd, off_t at)
{
    struct flock range = presenceRange(at);
    range.l_type = F_RDLCK;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// True when an open file description other than fd's holds the mark; also when that cannot be told.
bool presenceHeld(int fd, off_t at)
{
    struct flock range = presenceRange(at);
    if (::fcntl(fd, F_OFD_GETLK, &range) != 0)
        return true;
    return range.l_type != F_UNLCK;
}

// The presence marks of this run, one open file description per lock file and identity, shared by all lock
// objects of the run: asked through it, the kernel names only the marks of other runs.
struct RunMark {
    dev_t device;
    ino_t inode;
    off_t at;
    int fd;
    int users;
    int waitingUsers; // lock objects of the run whose releases wait
};
std::mutex g_runMarksMutex;
std::vector<RunMark> g_runMarks;

// The file whose rights a record-lock file made new takes: the write lock's, or where that is not made yet, the file
// whose rights the write lock takes.
std::string rightsModelOf(const TAccessProtection* writeAccess)
{
    if (!writeAccess)
        return {};
    struct stat st {
    };
    return ::stat(writeAccess->lockFilePath().c_str(), &st) == 0 ? writeAccess->lockFilePath()
                                                                 : writeAccess->rightsOf();
}

int takeRunMark(const std::string& path, off_t at, const std::string& rightsOf)
{
    const int fd = openCreatingWithRightsOf(path, O_RDWR | O_CLOEXEC, rightsOf);
    struct stat st {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const std::lock_guard guard(g_runMarksMutex);
    for (RunMark& mark : g_runMarks)
        if (mark.device == st.st_dev && mark.inode == st.st_ino && mark.at == at) {
            ::close(fd);
            ++mark.users;
            return mark.fd;
        }
    if (!placePresence(fd, at)) {
        ::close(fd);
        return -1;
    }
    g_runMarks.push_back({st.st_dev, st.st_ino, at, fd, 1, 0});
    return fd;
}

void dropRunMark(int fd)
{
    const std::lock_guard guard(g_runMarksMutex);
    auto mark = std::find_if(g_runMarks.begin(), g_runMarks.end(), [fd](const RunMark& m) { return m.fd == fd; });
    if (mark == g_runMarks.end() || --mark->users > 0)
        return;
    ::close(fd);
    g_runMarks.erase(mark);
}

// In a range of its own beside the presence marks: the mark that an identity's releases wait for the write access.
off_t releaseWaitOffset(std::string_view identity)
{
    return presenceOffset(identity) + static_cast<off_t>(kPresenceSlots);
}

// Placed while any lock object of the run has releases waiting, taken away once none has.
void markReleasesWaiting(int fd, std::string_view identity, bool waiting)
{
    const std::lock_guard guard(g_runMarksMutex);
    auto mark = std::find_if(g_runMarks.begin(), g_runMarks.end(), [fd](const RunMark& m) { return m.fd == fd; });
    if (mark == g_runMarks.end())
        return;
    if (waiting ? mark->waitingUsers++ > 0 : --mark->waitingUsers > 0)
        return;
    struct flock range = presenceRange(releaseWaitOffset(identity));
    range.l_type = waiting ? F_RDLCK : F_UNLCK;
    (void)::fcntl(fd, F_OFD_SETLK, &range);
}

// The lock objects of the process whose releases wait, and the timer that retries them.
std::vector<TItemsLock*> g_waitingLocks;
std::function<void(bool)> g_waitingTimer;
// The holders of the latest conflicts whose releases wait, as the refusals name them.
std::set<std::string> g_holdersWaiting;

void noteConflictHolder(int fd, const std::string& name)
{
    if (presenceHeld(fd, releaseWaitOffset(trimBlanks(name))))
        g_holdersWaiting.insert(name);
    else
        g_holdersWaiting.erase(name);
}

bool listHasItem(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::atomic<std::int64_t> lockFileReads{0};

// The record-lock file the last access could not make, open, read or write, with that errno.
TLockFileFault& recordLockFileFault()
{
    static TLockFileFault fault;
    return fault;
}

// Reads the whole file for a read-modify-write. A file that cannot be made or opened is given up at once: no other
// station holds it (it is read under the write access), and waiting brings neither rights, nor its folder, nor room. A
// read that fails is tried three times, 300 ms apart.
bool openAndRead(LockFile& file, const std::string& path, const std::string& rightsOf, std::string& text)
{
    lockFileReads.fetch_add(1, std::memory_order_relaxed);
    recordLockFileFault() = {};
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        if (attempt > 1)
            storeWait(kReadPauseMs);
        if (!file.open(path, true, rightsOf)) {
            recordLockFileFault() = {path, file.error()};
            return false;
        }
        if (auto read = file.readAll()) {
            text = std::move(*read);
            return true;
        }
        recordLockFileFault() = {path, errno};
        file.close();
    }
    return false;
}

// Writes the lines over the file; a failure is noted with its cause (no room, an input/output error).
bool writeLines(LockFile& file, const std::string& path, const std::string& text)
{
    errno = 0;
    if (file.writeAll(text))
        return true;
    recordLockFileFault() = {path, errno != 0 ? errno : EIO, true};
    return false;
}

// A run's copy of one record-lock file, shared by every lock object of that file in this process while the run
// lasts (see TItemsLock::beginRun). The run holds a ticket of the write access throughout, so the file cannot change
// under the copy.
struct RunCopy {
    std::string path;
    LockFile file;    // kept open for the presence checks
    std::string read; // the text as the run found it
    std::vector<std::string> lines;
    TAccessProtection* writeAccess = nullptr;
    std::int32_t ticket = 0;
    int users = 0;
};
std::vector<std::unique_ptr<RunCopy>> g_runCopies;

RunCopy* runCopyOf(const std::string& path)
{
    for (const auto& run : g_runCopies)
        if (run->path == path)
            return run.get();
    return nullptr;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line + "\r\n";
    return out;
}

} // namespace

// ---- runs ----

bool TItemsLock::beginRun()
{
    if (RunCopy* run = runCopyOf(m_lockFilePath)) {
        ++run->users;
        return true;
    }
    if (!m_writeAccess)
        return false;
    auto run = std::make_unique<RunCopy>();
    run->path = m_lockFilePath;
    GetAccessProtection(m_writeAccess->lockFilePath(), run->writeAccess);
    std::string text;
    if (!StartAccess(run->writeAccess, nullptr, run->ticket)) {
        ReleaseAccessProtection(run->writeAccess);
        return false;
    }
    if (!openAndRead(run->file, run->path, rightsModelOf(run->writeAccess), text)) {
        run->writeAccess->Finish(run->ticket);
        ReleaseAccessProtection(run->writeAccess);
        return false;
    }
    run->lines = splitLines(text);
    run->read = std::move(text);
    run->users = 1;
    g_runCopies.push_back(std::move(run));
    return true;
}

void TItemsLock::endRun(const std::string& lockFilePath)
{
    auto found = std::find_if(g_runCopies.begin(), g_runCopies.end(),
                              [&lockFilePath](const auto& run) { return run->path == lockFilePath; });
    if (found == g_runCopies.end() || --(*found)->users > 0)
        return;
    std::unique_ptr<RunCopy> run = std::move(*found);
    g_runCopies.erase(found);
    // Locks taken and given back within the run leave the file as it was.
    if (const std::string text = joinLines(run->lines); text != run->read && !writeLines(run->file, run->path, text))
        logStatus(4, Status::FileWriteError, "ItemsLock.endRun()", "(record locks not written)", run->path);
    run->file.close();
    run->writeAccess->Finish(run->ticket);
    ReleaseAccessProtection(run->writeAccess);
}

std::int64_t RecordLockFileOpens()
{
    return lockFileOpens.load(std::memory_order_relaxed);
}

TLockFileFault RecordLockFileFault()
{
    return recordLockFileFault();
}

std::string WriteAccessHolder(const std::string& writeLockFilePath, const std::string& recordLockFilePath)
{
    // The holder's line: its identity and CR LF, nothing else. A file cut short, longer or of other bytes names nobody.
    constexpr std::size_t kLongestLine = 1024;
    std::string line;
    {
        const int fd = ::open(writeLockFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return {};
        line.resize(kLongestLine + 1);
        const ssize_t n = ::pread(fd, line.data(), line.size(), 0);
        ::close(fd);
        line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    if (line.size() > kLongestLine || !line.ends_with("\r\n"))
        return {};
    line.resize(line.size() - 2);
    if (std::any_of(line.begin(), line.end(), [](char c) { return c < ' ' || c > '~'; }))
        return {};
    const std::string name(trimBlanks(line));
    if (name.empty())
        return {};
    // A holder that died left its name behind until the next one empties the file: only a running one is named.
    LockFile file;
    if (!file.open(recordLockFilePath, false) || !presenceHeld(file.fd(), presenceOffset(name)))
        return {};
    return displayIdentity(name);
}

// ---- comma texts of ids ----

bool ItemListsIntersect(std::string_view commaText, const std::vector<std::string>& ids, bool allCounts)
{
    std::vector<std::string> items = parseCommaText(commaText);
    auto has = [&items](const std::string& id) { return std::find(items.begin(), items.end(), id) != items.end(); };
    if (allCounts && !ids.empty() && has("all"))
        return true;
    return std::any_of(ids.begin(), ids.end(), has);
}

std::string AddItemsToList(std::string_view commaText, const std::vector<std::string>& ids, bool& changed)
{
    std::vector<std::string> items = parseCommaText(commaText);
    for (const auto& id : ids) {
        if (std::find(items.begin(), items.end(), id) == items.end()) {
            items.push_back(id);
            changed = true;
        }
    }
    return makeCommaText(items);
}

std::string RemoveItemsFromList(std::string_view commaText, const std::vector<std::string>& ids, bool& changed)
{
    std::vector<std::string> items = parseCommaText(commaText);
    auto end = std::remove_if(items.begin(), items.end(), [&ids](const std::string& item) {
        return std::find(ids.begin(), ids.end(), item) != ids.end();
    });
    if (end != items.end()) {
        items.erase(end, items.end());
        changed = true;
    }
    return makeCommaText(items);
}

// ---- TItemsLock ----

TItemsLock::TItemsLock(std::string lockFilePath, TAccessProtection* writeAccess)
    : m_identity(currentLockIdentity()), m_lockFilePath(std::move(lockFilePath))
{
    if (writeAccess)
        GetAccessProtection(writeAccess->lockFilePath(), m_writeAccess);
    setHolderIdentity(&currentLockIdentity);
    m_presenceFd = takeRunMark(m_lockFilePath, presenceOffset(m_identity), rightsModelOf(m_writeAccess));
    m_sharedIdentity = otherInstanceRunning();
    // The line of this identity is another running instance's: none of it is this object's to release. Without
    // such an instance it was left by a run that ended without cleaning up, and is taken over.
    if (!m_sharedIdentity)
        m_ownEntry = readOwnEntry();
    noteHeld();
}

TItemsLock::~TItemsLock()
{
    m_ending = true;
    releaseAll();
    // What still waits goes with the object: once the program is gone, the others take its line as left.
    setReleasesWaiting({});
    noteRecordLocksHeld(this, m_identity, {});
    ReleaseAccessProtection(m_writeAccess);
    if (m_presenceFd >= 0)
        dropRunMark(m_presenceFd);
}

bool TItemsLock::otherInstanceRunning() const
{
    // Without a mark of this run (a file system without byte-range locks) nothing can be told.
    return m_presenceFd >= 0 && presenceHeld(m_presenceFd, presenceOffset(m_identity));
}

TPresenceMark::TPresenceMark(const std::string& lockFilePath, std::string_view identity)
{
    m_fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0 && !placePresence(m_fd, presenceOffset(identity))) {
        ::close(m_fd);
        m_fd = -1;
    }
}

TPresenceMark::~TPresenceMark()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TItemsLock::isLeftInstance(int fd, const std::string& name) const
{
    const std::string trimmed(trimBlanks(name));
    if (equalsIgnoringAsciiCase(trimmed, m_identity) ||
        !equalsIgnoringAsciiCase(displayIdentity(trimmed), displayIdentity(m_identity)))
        return false;
    return !presenceHeld(fd, presenceOffset(trimmed));
}

void TItemsLock::dropOwnItems(std::vector<std::string>& ids) const
{
    std::vector<std::string> own = parseCommaText(m_ownEntry);
    ids.erase(
        std::remove_if(ids.begin(), ids.end(),
                       [&own](const std::string& id) { return std::find(own.begin(), own.end(), id) != own.end(); }),
        ids.end());
}

std::string TItemsLock::setDBAccess(int action, std::vector<std::string>* ids)
{
    if (!ids)
        return {};
    if (action == kLock) {
        if (m_allNesting > 0)
            return {};
        // Ids whose release waits are still this workstation's: taken again they stay, and go back into the list, so
        // that the caller's unlock gives them back.
        const std::vector<std::string> retaken = takeBackWaiting(*ids);
        dropOwnItems(*ids);
        if (ids->empty()) {
            *ids = retaken;
            return {};
        }
        std::string conflict = access(action, ids, nullptr);
        if (conflict.empty())
            ids->insert(ids->end(), retaken.begin(), retaken.end());
        else
            releaseLater(retaken);
        return conflict;
    } else if (action == kUnlock) {
        if (!ItemListsIntersect(m_ownEntry, *ids, false)) {
            ids->clear();
            return {};
        }
    } else {
        ids->clear();
        return "[invalid action for setDBAccess]";
    }

    return access(action, ids, nullptr);
}

int TItemsLock::releaseLeftInstances()
{
    int removed = 0;
    return access(kTidy, nullptr, &removed) == "*" ? -1 : removed;
}

std::string TItemsLock::access(int action, std::vector<std::string>* ids, int* removed)
{
    std::int32_t ticket = 0;
    // A release keeps nobody waiting: refused (another workstation saves just then), it is queued at once and made at
    // this program's next write access or by the retry timer. Only the object's end waits, as nothing retries after.
    const bool granted = action == kUnlock && !m_ending && m_writeAccess ? m_writeAccess->TryOnce(ticket)
                                                                         : StartAccess(m_writeAccess, nullptr, ticket);
    if (!granted) {
        if (action == kLock)
            ids->clear();
        if (action == kUnlock)
            releaseLater(*ids);
        return "*";
    }
    std::string conflict;
    RunCopy* run = runCopyOf(m_lockFilePath);
    LockFile file;
    std::string text;
    if (!run && !openAndRead(file, m_lockFilePath, rightsModelOf(m_writeAccess), text)) {
        m_writeAccess->Finish(ticket);
        if (action == kLock)
            ids->clear();
        if (action == kUnlock)
            releaseLater(*ids);
        return "*";
    }
    std::vector<std::string> lines = run ? run->lines : splitLines(text);
    const int fd = run ? run->file.fd() : file.fd();
    // Lines of crashed instances of this workstation hold nothing.
    const std::size_t before = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return isLeftInstance(fd, lineName(l)); }),
                lines.end());
    bool changed = lines.size() != before;
    if (removed)
        *removed = static_cast<int>(before - lines.size());

    if (action == kLock) {
        for (std::size_t i = 0; i < lines.size();) {
            const std::string& line = lines[i];
            if (equalsIgnoringAsciiCase(lineName(line), m_identity) ||
                !ItemListsIntersect(lineValue(line), *ids, true)) {
                ++i;
                continue;
            }
            if (presenceHeld(fd, presenceOffset(trimBlanks(lineName(line))))) {
                conflict = lineName(line);
                noteConflictHolder(fd, conflict);
                break;
            }
            // The holder's program is gone (the kernel dropped its mark with it): its line holds nothing.
            logStatus(3, Status::Ok, "ItemsLock.setDBAccess()", "(holder gone, its record locks removed) " + line,
                      m_lockFilePath);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    auto own = std::find_if(lines.begin(), lines.end(),
                            [this](const std::string& l) { return equalsIgnoringAsciiCase(lineName(l), m_identity); });
    std::string ownList = own == lines.end() ? std::string() : lineValue(*own);
    // Items of this identity's line that this object did not take are held by another running instance of it.
    bool unused = false;
    const std::vector<std::string> taken = parseCommaText(m_ownEntry);
    const std::string othersHere = RemoveItemsFromList(ownList, taken, unused);
    if (action == kLock && conflict.empty() && !othersHere.empty() &&
        (ItemListsIntersect(othersHere, *ids, true) || std::find(ids->begin(), ids->end(), "all") != ids->end()) &&
        otherInstanceRunning()) {
        conflict = lineName(*own);
        noteConflictHolder(fd, conflict);
    }
    std::vector<std::string> freed;
    if (action == kUnlock)
        std::copy_if(ids->begin(), ids->end(), std::back_inserter(freed), [&taken](const std::string& id) {
            return std::find(taken.begin(), taken.end(), id) != taken.end();
        });
    bool ownChanged = false;
    std::string newList;
    if (action == kLock) {
        if (conflict.empty())
            newList = AddItemsToList(ownList, *ids, ownChanged);
    } else if (action == kUnlock) {
        newList = RemoveItemsFromList(ownList, freed, ownChanged);
    }
    if (conflict.empty() && ownChanged) {
        if (newList.empty()) {
            if (own != lines.end())
                lines.erase(own);
        } else if (own != lines.end()) {
            *own = m_identity + "=" + newList;
        } else {
            lines.push_back(m_identity + "=" + newList);
        }
        changed = true;
    }
    if (conflict.empty() && changed) {
        if (run)
            run->lines = std::move(lines);
        else if (!writeLines(file, m_lockFilePath, joinLines(lines)))
            conflict = "*";
    }
    if (conflict.empty() && action == kLock)
        m_ownEntry = AddItemsToList(m_ownEntry, *ids, unused);
    else if (conflict.empty() && action == kUnlock)
        m_ownEntry = RemoveItemsFromList(m_ownEntry, freed, unused);
    noteHeld();
    m_writeAccess->Finish(ticket);
    // Given back now, or not given back at all (the file could not be written): waits no more, or waits on.
    if (action == kUnlock && conflict.empty())
        (void)takeBackWaiting(*ids);
    else if (action == kUnlock)
        releaseLater(*ids);
    if (!conflict.empty() && action == kLock)
        ids->clear();
    return conflict;
}

std::string TItemsLock::lockAll()
{
    if (m_allNesting >= 1) {
        ++m_allNesting;
        return {};
    }
    std::string other = findOtherHolder();
    if (!other.empty())
        return other;
    std::vector<std::string> ids{"all"};
    std::string conflict = setDBAccess(kLock, &ids);
    if (conflict.empty())
        m_allNesting = 1;
    return conflict;
}

void TItemsLock::unlockAll()
{
    if (m_allNesting >= 2) {
        --m_allNesting;
        return;
    }
    m_allNesting = 0;
    std::vector<std::string> ids{"all"};
    // A release that waits for the write access is made later (releaseLater): the whole database is given back.
    if (!setDBAccess(kUnlock, &ids).empty() && !listHasItem(m_releasesWaiting, "all"))
        m_allNesting = 1;
}

bool TItemsLock::releaseAll()
{
    if (m_ownEntry.empty())
        return true;
    std::vector<std::string> ids = parseCommaText(m_ownEntry);
    return setDBAccess(kUnlock, &ids) != "*";
}

std::string TItemsLock::findOtherHolder() const
{
    const RunCopy* run = runCopyOf(m_lockFilePath);
    LockFile file;
    std::vector<std::string> lines;
    if (run) {
        lines = run->lines;
    } else {
        lockFileReads.fetch_add(1, std::memory_order_relaxed);
        if (!file.open(m_lockFilePath, false))
            return {};
        auto text = file.readAll();
        if (!text)
            return {};
        lines = splitLines(*text);
    }
    const int fd = run ? run->file.fd() : file.fd();
    for (const auto& line : lines) {
        const std::string name(trimBlanks(lineName(line)));
        const std::string value(trimBlanks(lineValue(line)));
        if (!equalsIgnoringAsciiCase(name, m_identity) && !value.empty() && value != "attend" &&
            !isLeftInstance(fd, name)) {
            noteConflictHolder(fd, name);
            return name;
        }
    }
    return {};
}

std::string TItemsLock::readOwnEntry()
{
    std::int32_t ticket = 0;
    bool granted = m_writeAccess && m_writeAccess->Start(nullptr, ticket);
    std::vector<std::string> lines;
    if (const RunCopy* run = runCopyOf(m_lockFilePath)) {
        lines = run->lines;
    } else {
        LockFile file;
        if (file.open(m_lockFilePath, false))
            if (auto text = file.readAll())
                lines = splitLines(*text);
    }
    std::string entry;
    for (const auto& line : lines) {
        if (equalsIgnoringAsciiCase(lineName(line), m_identity)) {
            entry = lineValue(line);
            break;
        }
    }
    if (granted)
        m_writeAccess->Finish(ticket);
    return entry;
}

std::int64_t RecordLockFileReads()
{
    return lockFileReads.load(std::memory_order_relaxed);
}

// ---- releases that wait for the write access ----

void TItemsLock::noteHeld() const
{
    // A release that waits holds nobody up for long (it is made at the next grant of the write access, or by the
    // timer while a box is open): boxes need not wait for it.
    bool unused = false;
    noteRecordLocksHeld(this, m_identity, RemoveItemsFromList(m_ownEntry, m_releasesWaiting, unused));
}

void TItemsLock::setReleasesWaiting(std::vector<std::string> ids)
{
    const bool before = !m_releasesWaiting.empty();
    m_releasesWaiting = std::move(ids);
    noteHeld();
    const bool now = !m_releasesWaiting.empty();
    if (before == now)
        return;
    if (m_presenceFd >= 0)
        markReleasesWaiting(m_presenceFd, m_identity, now);
    if (now) {
        g_waitingLocks.push_back(this);
        if (g_waitingLocks.size() == 1 && g_waitingTimer)
            g_waitingTimer(true);
        return;
    }
    g_waitingLocks.erase(std::remove(g_waitingLocks.begin(), g_waitingLocks.end(), this), g_waitingLocks.end());
    if (g_waitingLocks.empty() && g_waitingTimer)
        g_waitingTimer(false);
}

void TItemsLock::releaseLater(const std::vector<std::string>& ids)
{
    const std::vector<std::string> own = parseCommaText(m_ownEntry);
    std::vector<std::string> waiting = m_releasesWaiting;
    std::string added;
    for (const std::string& id : ids)
        if (listHasItem(own, id) && !listHasItem(waiting, id)) {
            waiting.push_back(id);
            added += (added.empty() ? "" : ",") + id;
        }
    if (added.empty())
        return;
    logStatus(3, Status::FileWriteError, "ItemsLock.releaseLater()", "(release waits for the write access) " + added,
              m_lockFilePath);
    setReleasesWaiting(std::move(waiting));
}

std::vector<std::string> TItemsLock::takeBackWaiting(const std::vector<std::string>& ids)
{
    std::vector<std::string> taken;
    std::vector<std::string> waiting;
    for (const std::string& id : m_releasesWaiting)
        (listHasItem(ids, id) ? taken : waiting).push_back(id);
    if (!taken.empty())
        setReleasesWaiting(std::move(waiting));
    return taken;
}

void TItemsLock::releaseWaiting()
{
    std::vector<std::string> ids = m_releasesWaiting;
    if (!ids.empty())
        (void)access(kUnlock, &ids, nullptr);
}

void releaseWaitingRecordLocks(const TAccessProtection& writeAccess)
{
    // The releases take further tickets of the access just taken; a grant inside them is no new one.
    static bool releasing = false;
    if (releasing || g_waitingLocks.empty())
        return;
    releasing = true;
    const std::vector<TItemsLock*> locks = g_waitingLocks;
    for (TItemsLock* lock : locks)
        if (lock->m_writeAccess == &writeAccess &&
            std::find(g_waitingLocks.begin(), g_waitingLocks.end(), lock) != g_waitingLocks.end())
            lock->releaseWaiting();
    releasing = false;
}

bool RetryWaitingReleases()
{
    std::vector<TAccessProtection*> accesses;
    for (const TItemsLock* lock : g_waitingLocks)
        if (lock->m_writeAccess && std::find(accesses.begin(), accesses.end(), lock->m_writeAccess) == accesses.end())
            accesses.push_back(lock->m_writeAccess);
    for (TAccessProtection* access : accesses) {
        // Held here: an action of this program is under way, and the releases wait for the next grant or tick.
        if (access->held())
            continue;
        std::int32_t ticket = 0;
        // The grant itself makes the releases (releaseWaitingRecordLocks).
        if (access->TryOnce(ticket))
            access->Finish(ticket);
    }
    return !g_waitingLocks.empty();
}

void setWaitingReleaseTimer(std::function<void(bool waiting)> timer)
{
    g_waitingTimer = std::move(timer);
    if (g_waitingTimer && !g_waitingLocks.empty())
        g_waitingTimer(true);
}

bool HolderReleaseWaits(std::string_view identity)
{
    return g_holdersWaiting.contains(std::string(identity));
}
