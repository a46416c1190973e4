#pragma once
// The files a target writes: in a private folder made once below the temporary folder ($TMPDIR, else /tmp). The
// status log is switched off with it, as it would only grow run after run.
#include "foundation/StatusMsgList.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

// With a trailing "/".
inline const std::string& fuzzTempFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "clavora-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        gStatusLog = nullptr;
        return pattern + "/";
    }();
    return folder;
}

// The bytes as the whole file; a file that cannot be written ends the run (the target would test nothing).
inline void writeFuzzFile(const std::string& path, std::string_view bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}
