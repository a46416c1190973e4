#pragma once
// Whole-file replacement: the new content is written to a temporary file in the target's folder, synced, renamed
// over the target and the folder synced, so that a file on disk is always the complete old or the complete new
// version, also after a crash or power loss.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Syncs the folder holding path, so that a rename or a new name in it is durable.
bool syncFolderOf(const std::string& path);

// Creates an unused file folder/prefix<number>extension beside target (exclusively, so that no other process
// can take the same name and a link planted under it is never followed) and returns its name; empty when none
// could be created. errno tells why. The running number is shared by all calls of the run.
std::string createTempFileBeside(const std::string& target, std::string_view prefix = "Tmp",
                                 std::string_view extension = ".tmp");
// The same, handing over the new file opened for reading and writing (-1 on failure, name then empty); mode is
// masked by the umask, except beside a data file, where the file takes the site's rights (platform/SiteRights.h).
// openTempFileIn makes it in the given folder instead of beside a file.
int openTempFileIn(const std::string& folder, std::string& name, std::string_view prefix = "Tmp",
                   std::string_view extension = ".tmp", unsigned mode = 0666);
int openTempFileBeside(const std::string& target, std::string& name, std::string_view prefix = "Tmp",
                       std::string_view extension = ".tmp", unsigned mode = 0666);

// Gives the open new file the permission bits and the group of the file it is to replace (the owner keeps write
// access; the group where the owner is a member of it), so that a replaced file is no more and no less open to others
// than before. Where target does not exist, the rights of the site it lies in (platform/SiteRights.h).
void adoptPermissions(int fd, const std::string& target);

// Puts the finished temporary file in place of target with one rename and syncs the folder. With keepBackup the
// former target stays as target + ".bak" (an older backup is replaced); the target name is never without a file.
// The temporary file takes the permission bits and the group of the file it replaces (adoptPermissions). False when the
// rename fails (errno set); the temporary file then still exists.
[[nodiscard]] bool replaceFileWith(const std::string& temporary, const std::string& target, bool keepBackup = false);

// Writes all bytes to a file descriptor, repeating short writes; the number written (less than asked on error).
std::size_t writeAll(int fd, std::string_view bytes);
// Reads up to count bytes, repeating short reads until end of file; -1 on a read error.
std::int64_t readAll(int fd, char* buffer, std::size_t count);

// The whole sequence for a byte string: temporary file, write, fsync, rename, fsync of the folder. On failure the
// target is untouched and no temporary file is left.
[[nodiscard]] bool writeFileAtomically(const std::string& target, std::string_view bytes, bool keepBackup = false);

// Bytes gathered and written to a file descriptor in pieces of bounded size: a long text (the log lines and the
// journal of a save of many records) goes to disk without ever being held whole, so that each byte costs the same
// at any size of the save.
class TPieceWriter
{
public:
    static constexpr std::size_t kPieceBytes = 256 * 1024;

    explicit TPieceWriter(int fd) : m_fd(fd) {}

    // The piece being gathered: append to it, then call put().
    std::string& piece() { return m_piece; }
    // Writes the piece once it is full; false once a write failed.
    bool put() { return m_piece.size() < kPieceBytes ? m_ok : flush(); }
    // The bytes after those gathered; long ones are written in pieces straight from where they are.
    bool add(std::string_view bytes);
    // Writes what is gathered.
    bool flush();
    bool ok() const { return m_ok; }
    // The bytes that reached the file so far.
    std::size_t written() const { return m_written; }
    // At most this many bytes reach the file in all; the write that would pass them puts only those before the
    // limit and fails (tests stop a write part way, as a kill would).
    void limitBytes(std::size_t limit) { m_limit = limit; }

private:
    bool write(std::string_view bytes);

    int m_fd;
    std::string m_piece;
    bool m_ok = true;
    std::size_t m_written = 0;
    std::size_t m_limit = static_cast<std::size_t>(-1);
};

// writeFileAtomically for a text handed over in pieces: fill writes it into the writer (false: the file is not
// written).
[[nodiscard]] bool writeFileAtomicallyInPieces(const std::string& target,
                                               const std::function<bool(TPieceWriter&)>& fill, bool keepBackup = false);

// The most bytes one writeAll was handed since the last reset: tests see that a long text went out in pieces.
std::size_t largestWriteSinceReset();
void resetLargestWrite();
