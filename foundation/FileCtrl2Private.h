#pragma once
// Shared by the FileCtrl2 sources only.
#include "foundation/FileCtrl2.h"

#include <string>

namespace filectrl2
{

void sleepMs(int milliseconds);
void pumpMessages();
// The plain message box: routine, CR, the status text, and CR plus detail when there is one.
void showStatusMessage(const std::string& routine, Status code, const std::string& detail);
// True when something (file, folder, link) exists under the name.
bool pathExists(const std::string& name);
// Writes all bytes, resuming after short writes; false on an error.
bool writeAll(int fd, const char* bytes, std::size_t count);
// openFileRetry with a chosen pause between attempts.
Status openWithRetry(const std::string& name, FileOpenMode mode, int attempts, int pauseMs, TFileHandle& handle,
                     std::int64_t& size);

} // namespace filectrl2
