#pragma once
// A private folder for the files a target writes, made once below the temporary folder ($TMPDIR, else /tmp); the
// status log is switched off with it, as it would only grow run after run.
#include "foundation/StatusMsgList.h"

#include <cstdlib>
#include <filesystem>
#include <string>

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
