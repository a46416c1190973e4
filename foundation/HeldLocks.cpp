#include "foundation/HeldLocks.h"

#include "foundation/CommaText.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{

struct THolds {
    std::set<const void*> writeAccess;
    struct TRecordLocks {
        std::string identity;
        std::string commaText;
    };
    std::map<const void*, TRecordLocks> recordLocks;
    std::string (*identity)() = nullptr;
    std::multiset<std::int32_t> ownRecords; // declared by TBoxAboutRecord
    std::map<const void*, std::function<std::int32_t()>> editedRecords;
    std::vector<std::function<void()>> waiting; // boxes held back until the locks are free
    TModalBoxCheck check = nullptr;
};

// Never destroyed: lock objects report their release from static destructors too.
THolds& holds()
{
    static auto* h = new THolds;
    return *h;
}

bool sameIdentity(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The record locks this workstation holds, as comma texts.
std::vector<std::string> ownRecordLocks()
{
    const THolds& h = holds();
    const std::string identity = h.identity ? h.identity() : std::string();
    std::vector<std::string> texts;
    for (const auto& [owner, locks] : h.recordLocks)
        if (!h.identity || sameIdentity(locks.identity, identity))
            texts.push_back(locks.commaText);
    return texts;
}

bool ownRecord(const THolds& h, std::int32_t id)
{
    if (h.ownRecords.contains(id))
        return true;
    return std::any_of(h.editedRecords.begin(), h.editedRecords.end(),
                       [id](const auto& source) { return source.second() == id; });
}

// Shows the boxes held back, once nothing holds them any more; a box shown may hold back new ones. Inside a long
// loop they are the loop's own (one per row): once the user leaves them (Escape or the close button on one of them,
// Cancel on a question among them), the rest are not shown, and that is said once. Held back by a run the user
// already stopped, none is shown: the run's own account of what it did says it all.
void showWaitingBoxes()
{
    // Nothing waiting is the common case: it asks nothing of the held locks, which a long lock list makes dear.
    while (!holds().waiting.empty() && !boxesMustWait()) {
        std::vector<std::function<void()>> boxes = std::move(holds().waiting);
        holds().waiting.clear();
        const bool stoppedBefore = runningLoopStopped();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (stoppedBefore)
                break;
            if (runningLoopStopped() || runningNoticesLeft()) {
                tellBoxesLeft(i, boxes.size());
                break;
            }
            if (boxesMustWait()) {
                // Taken again by a user action the box ran: the rest waits for the next release.
                holds().waiting.insert(holds().waiting.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(i),
                                       boxes.end());
                return;
            }
            boxes[i]();
        }
    }
}

} // namespace

void noteWriteAccessHeld(const void* lock, bool held)
{
    if (held) {
        holds().writeAccess.insert(lock);
        return;
    }
    holds().writeAccess.erase(lock);
    showWaitingBoxes();
}

void noteRecordLocksHeld(const void* owner, std::string_view identity, std::string_view commaText)
{
    if (commaText.empty())
        holds().recordLocks.erase(owner);
    else
        holds().recordLocks[owner] = {std::string(identity), std::string(commaText)};
    showWaitingBoxes();
}

void setHolderIdentity(std::string (*identity)())
{
    holds().identity = identity;
}

bool boxesMustWait()
{
    return !heldLocksDescription().empty();
}

void showWhenLocksFree(std::function<void()> show)
{
    if (!boxesMustWait()) {
        // One of many of a loop's boxes: once the user left them, the rest are passed over.
        if (!skipLeftNotice())
            show();
        return;
    }
    holds().waiting.push_back(std::move(show));
}

void showErrorWhenFree(std::string text)
{
    showWhenLocksFree([text = std::move(text)] { (void)showError(text); });
}

TEditedRecordSource::TEditedRecordSource(std::function<std::int32_t()> edited)
{
    holds().editedRecords[this] = std::move(edited);
}

TEditedRecordSource::~TEditedRecordSource()
{
    holds().editedRecords.erase(this);
}

std::string heldLocksDescription()
{
    const THolds& h = holds();
    std::vector<std::string> parts;
    if (!h.writeAccess.empty())
        parts.emplace_back("write access");
    for (const std::string& text : ownRecordLocks()) {
        for (const std::string& item : splitCommaText(text)) {
            if (item == "all") {
                parts.emplace_back("whole-database lock");
                continue;
            }
            std::int32_t id = 0;
            const bool number = std::from_chars(item.data(), item.data() + item.size(), id).ec == std::errc();
            if (!number || !ownRecord(h, id))
                parts.push_back("record lock " + item);
        }
    }
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

TBoxAboutRecord::TBoxAboutRecord(std::int32_t id) : m_id(id)
{
    holds().ownRecords.insert(id);
}

TBoxAboutRecord::~TBoxAboutRecord()
{
    auto& own = holds().ownRecords;
    own.erase(own.find(m_id));
}

TModalBoxCheck setModalBoxCheck(TModalBoxCheck check)
{
    return std::exchange(holds().check, check);
}

void checkModalBoxMayOpen(std::string_view boxText)
{
    if (!holds().check)
        return;
    const std::string held = heldLocksDescription();
    if (!held.empty())
        holds().check(boxText, held);
}
