#pragma once
// The handover engine's own messages and small helpers shared by its sources; not for other units.
#include "foundation/ListUnit.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/BoxesAfterAccess.h"
#include "foundation/MsgDlgUnit.h"
#include "store/HistoryBracket.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBGuards.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;

namespace transfer
{

enum TransferText : int {
    kKeyNotActive = 1,
    kHoldingGone = 2,
    kQuantityBelowOne = 3,
};

std::string TransferText(int n);
std::string TransferTextParam(int n, std::string_view param);

// Numbers of the language files' numbered texts that more than one handover source shows.
enum SharedNumberedText : int {
    kTextDeadlineBeforeDate = 7,
    kTextPersonDeleted = 49,
    kTextDateInvalid = 230,
    kTextNoCabinetRight = 240,
    kTextMarkingOut = 246,
    kTextStockChangedElsewhere = 370,
};

// The numbered text with its "#13#" placeholders as CR line breaks.
std::string numberedWithBreaks(int n);
// "#13#" placeholders as CR line breaks.
std::string withBreaks(std::string text);

// Handover kinds that end a holding: return, loss, find, and not damaged.
bool endsHolding(std::int32_t kind);

// MainDB when it is open, else null.
TMiniDB* openDatabase();

// The write access on MainDB for a change, with the file reloaded once it is held: another workstation may have saved
// since. db() is null when MainDB is closed or the access was refused (the refusal is shown then). Nests inside a
// caller's access like TWriteAccess.
class TFreshWriteAccess
{
public:
    TFreshWriteAccess();
    TFreshWriteAccess(const TFreshWriteAccess&) = delete;
    TFreshWriteAccess& operator=(const TFreshWriteAccess&) = delete;

    TMiniDB* db() const { return m_access && m_access->held() ? m_db : nullptr; }
    // Returns the ticket now.
    void end();

private:
    TMiniDB* m_db = nullptr;
    std::optional<TWriteAccess> m_access;
};

// Made before the write access, so that a message the clerk leaves open does not keep the other workstations out.
using TMessagesAfterAccess = TBoxesAfterAccess;

// Hands the object to the owning list; the object, or null (and the object freed) when the list cannot grow.
template <class T> T* addOwned(TObjectOwnerList& list, std::unique_ptr<T> object)
{
    T* raw = object.get();
    if (!raw || list.add(raw) < 0)
        return nullptr;
    (void)object.release(); // the list owns it now
    return raw;
}

// The whole text as a decimal number (optional "-"), else 0.
std::int64_t numberOrZero(std::string_view text);

using ::THistoryBracket;

} // namespace transfer
