#pragma once
// Whole-file replacement: the new content is written to a temporary file in the target's folder, synced, renamed
// over the target and the folder synced, so that a file on disk is always the complete old or the complete new
// version, also after a crash or power loss.
#include <cstddef>
#include <cstdint>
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
// masked by the umask. openTempFileIn makes it in the given folder instead of beside a file.
int openTempFileIn(const std::string& folder, std::string& name, std::string_view prefix = "Tmp",
                   std::string_view extension = ".tmp", unsigned mode = 0666);
int openTempFileBeside(const std::string& target, std::string& name, std::string_view prefix = "Tmp",
                       std::string_view extension = ".tmp", unsigned mode = 0666);

// Gives the open new file the permission bits of the file it is to replace (the owner keeps write access), so
// that a replaced file is no more open to others than before. Nothing when target does not exist.
void adoptPermissions(int fd, const std::string& target);

// Puts the finished temporary file in place of target with one rename and syncs the folder. With keepBackup the
// former target stays as target + ".bak" (an older backup is replaced); the target name is never without a file.
// The temporary file takes the permission bits of the file it replaces. False when the rename fails (errno set);
// the temporary file then still exists.
[[nodiscard]] bool replaceFileWith(const std::string& temporary, const std::string& target, bool keepBackup = false);

// Writes all bytes to a file descriptor, repeating short writes; the number written (less than asked on error).
std::size_t writeAll(int fd, std::string_view bytes);
// Reads up to count bytes, repeating short reads until end of file; -1 on a read error.
std::int64_t readAll(int fd, char* buffer, std::size_t count);

// The whole sequence for a byte string: temporary file, write, fsync, rename, fsync of the folder. On failure the
// target is untouched and no temporary file is left.
[[nodiscard]] bool writeFileAtomically(const std::string& target, std::string_view bytes, bool keepBackup = false);
