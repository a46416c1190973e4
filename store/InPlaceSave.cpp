#include "store/InPlaceSave.h"

#include "foundation/FileCtrl2.h"
#include "foundation/PgmSet.h"
#include "foundation/SLUnit.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kRoutine = "DB.saveInPlace()";

// The old bytes in a new file beside the target, synced; its name, or empty when that failed.
std::string keepCopy(const std::string& fileName, const std::string& bytes)
{
    std::string copy = createTempFileBeside(fileName, "Bak", ".tmp");
    if (copy.empty())
        return {};
    int fd = ::open(copy.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0 && writeAll(fd, bytes) == bytes.size() && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(copy.c_str());
        return {};
    }
    return copy;
}

} // namespace

bool saveLinesInPlace(const TStringList* list, const std::string& fileName)
{
    if (!list || fileName.empty())
        return false;
    std::string old;
    Status read = loadFileToString(old, fileName);
    if (read == Status::FileNotFound)
        return saveToFile_asAnsi(list, fileName); // nothing to keep
    if (!isOk(read)) {
        logStatus(4, read, kRoutine, "(old file not readable)", fileName);
        return false;
    }
    const std::string copy = keepCopy(fileName, old);
    if (copy.empty()) {
        logStatus(4, Status::CannotCreateFile, kRoutine, "(no room for the old file)", fileName);
        return false;
    }

    TFileHandle file = createFileForWrite(fileName);
    if (!file.isHeld()) {
        // Not opened, so not emptied either.
        logStatus(4, Status::CannotOpenFile, kRoutine, {}, fileName);
        ::unlink(copy.c_str());
        return false;
    }
    bool ok = writeLinesAnsi(file.fd(), list) >= 0 && ::fsync(file.fd()) == 0;
    file.release();
    if (ok) {
        ::unlink(copy.c_str());
        return true;
    }
    logStatus(4, Status::FileWriteError, kRoutine, {}, fileName);
    if (replaceFileWith(copy, fileName))
        return false;
    // The data file may now be partial; the old content is safe in the copy.
    logStatus(4, Status::CannotRenameFile, kRoutine, copy, fileName);
    DebugShowMessage(errorTextWithDetail(Status::CannotRenameFile, copy + "\r" + fileName));
    return false;
}
