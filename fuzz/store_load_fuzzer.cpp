// Loads any bytes as a client's data file: opening, indexing, reading every record's fields and header values,
// changing a field and saving must neither crash nor touch memory it does not own.
#include "FuzzFiles.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "store/AccessProtectUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

class SilentHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest&) override { return {mrOk, {}, false}; }
};

const std::string& dataFile()
{
    static const std::string path = [] {
        static SilentHost host;
        setDialogHost(&host);
        setDebugMessageSink([](const std::string&) {});
        setStoreWait([](int) {});
        setWorkstationNames("fuzz", "host");
        return fuzzTempFolder() + "db.cvd";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = dataFile();
    writeFuzzFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    {
        TMiniDB db;
        (void)db.openFile(path, "Fuzz");
        const std::int32_t last = std::min<std::int32_t>(db.lastId(), 64);
        for (std::int32_t id = 1; id <= last; ++id) {
            (void)db.getClass(id);
            (void)db.getField(id, "n");
            (void)db.getFieldW(id, "ks");
            (void)db.isActive(id);
        }
        (void)db.getHeaderValue("KeysystemNames");
        (void)db.useDirectSave();
        // A quarter of the runs also write: saving syncs the file and costs far more than loading.
        if (last > 0 && size % 4 == 0) {
            db.setField(last, "n", "fuzz & \xC3\x9F");
            db.releaseCurrent();
        }
        (void)db.reloadDB();
        db.closeDB();
    }
    resetAccessProtectionsForTesting();
    return 0;
}
