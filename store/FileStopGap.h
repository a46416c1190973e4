#pragma once
// TEMPORARY: private stand-ins for the shared text-file and file-identity routines that are being written
// elsewhere. Removed as soon as those are available.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace storegap {

struct FileIdentity {
    bool exists = false;
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity readFileIdentity(const std::string& path);

// Reads an 8-bit file in Windows-1252 into UTF-8 lines: CR ends a line, a LF right after it is dropped, a lone LF
// stays in the line. Statuses: Ok, FileNotFound, CannotOpenFile, FileReadError, DataContainsZeros (lines loaded).
Status loadAnsiLines(const std::string& path, std::vector<std::string>& lines);
// Writes the lines in Windows-1252, each followed by CR LF, straight into the file.
bool saveLinesDirect(const std::vector<std::string>& lines, const std::string& path);
// The same through a temporary file in the target's folder that replaces the target only when complete.
bool saveLinesViaTemp(const std::vector<std::string>& lines, const std::string& path, FileIdentity* written);

} // namespace storegap
