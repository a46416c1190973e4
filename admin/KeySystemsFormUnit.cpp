/*
 * Hands out the stored locking-system names as a copy, fills that copy from pasted lines, checks
 * it and writes it back. The stored names sit in the shared CoreWords table, which is reached here
 * through slotName alone. SaveKeySystemNamesFrom runs CheckKeySystemNames itself before it stores
 * anything. Check and paste both change the caller's array in place, so its contents can differ
 * afterwards even when the result is a refusal.
 */
#include "admin/KeySystemsFormUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

enum KeySystemsFormTextNo : int {
    kTextStillUsed = 1,
    kTextDuplicate = 2,
};

TLngUnitTexts& keySystemsTexts()
{
    static TLngUnitTexts table("KeySystemsForm",
                               {
                                   {kTextStillUsed, "Schließanlage %1 wird noch verwendet#13#und muss einen Namen "
                                                    "behalten."},
                                   {kTextDuplicate, "Ein Name wird doppelt verwendet. Bitte ändern."},
                               });
    return table;
}

// A reference into the shared table, not a copy: assigning to it changes the stored name in memory
// at once. Slots count from 1, so slot 1 is the word at kKeySystemWordBase + 1.
std::string& slotName(int slot)
{
    return CoreWords[static_cast<std::size_t>(kKeySystemWordBase + slot)];
}

bool hasVisibleChar(const std::string& text)
{
    // The cast keeps the bytes of umlauts visible: where char is signed they would be negative and
    // fail the test against 32, the space.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return true;
    return false;
}

} // namespace

TKeySystemNames CurrentKeySystemNames()
{
    TKeySystemNames names;
    for (int slot = 1; slot <= kKeySystemNameSlots; ++slot)
        names[static_cast<std::size_t>(slot - 1)] = slotName(slot);
    return names;
}

bool KeySystemsFormMayOpen()
{
    RefreshIfReloaded();
    if (gUserAuth && gUserAuth->HiddenKeySystems.count() > 0) {
        (void)showError(TranslateFromGerman("Sie haben keine Berechtigung für diese Funktion.").Text);
        return false;
    }
    (void)RightDenied(gUserAuth, UserCanEditSystems);
    return true;
}

bool CheckKeySystemNames(TKeySystemNames& names)
{
    // Read once for all slots rather than for each blanked name.
    TItemList active;
    if (MainDB)
        MainDB->listAllIds(active, true);
    std::vector<std::string> stillUsed;
    for (int slot = 1; slot <= kKeySystemNameSlots; ++slot) {
        std::string& name = names[static_cast<std::size_t>(slot - 1)];
        name = trimStr(name);
        // Only a slot that had a name and lost it is looked up; one that was blank before may stay
        // blank.
        if (name.empty() && !slotName(slot).empty() && KeySystemInUse(slot, &active)) {
            name = slotName(slot);
            stillUsed.push_back(keySystemsTexts().text1(kTextStillUsed, name));
        }
    }
    // One box per name given back, up to all 500: left on one (Escape, its close button), the rest are not shown,
    // and that is said once. The names are given back all the same. The user closing the editor meanwhile wants out:
    // nothing is stored then.
    const TLoopRun notices;
    for (std::size_t i = 0; i < stillUsed.size(); ++i) {
        if (notices.stopped())
            return false;
        if (notices.noticesLeft()) {
            tellBoxesLeft(i, stillUsed.size());
            break;
        }
        (void)showInfo(stillUsed[i]);
    }
    // Asked again because the loop tests only before a box, so a close during the last one would
    // go unnoticed.
    if (notices.stopped())
        return false;
    std::vector<std::string> upper(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        upper[i] = upperCaseQuick(names[i]);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Blank names are no duplicates of each other.
        if (upper[i].empty())
            continue;
        // The message counts slots from 1: a match of i = 2 and j = 6 reads "3 + 7".
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (upper[j] == upper[i]) {
                (void)showWarning(keySystemsTexts().text(kTextDuplicate) + "\r" + names[j] + "\r" +
                                  std::to_string(i + 1) + " + " + std::to_string(j + 1));
                return false;
            }
    }
    return true;
}

TKeySystemsSave SaveKeySystemNamesFrom(TKeySystemNames& names)
{
    if (RightDenied(gUserAuth, UserCanEditSystems))
        return TKeySystemsSave::NoRight;
    ProcessMessagesCounted();
    if (!CheckKeySystemNames(names))
        return TKeySystemsSave::NotValid;
    if (!MainDB || !MainDB->isOpen()) {
        (void)showError(TranslateFromGerman("Es konnte keine neue Datenbank angelegt werden.").Text);
        return TKeySystemsSave::Failed;
    }
    {
        // The block sets the order of release: the update bracket, declared later, ends while
        // write access is still held, and both are gone before the names are loaded again.
        TWriteAccess access(*MainDB);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return TKeySystemsSave::Failed;
        }
        (void)MainDB->reloadDB();
        TUpdateBracket update(*MainDB);
        for (int slot = 1; slot <= kKeySystemNameSlots; ++slot)
            slotName(slot) = names[static_cast<std::size_t>(slot - 1)];
        (void)SaveKeySystemNames();
    }
    LoadKeySystemNames();
    RefreshAllViews(false);
    return TKeySystemsSave::Saved;
}

int PasteKeySystemNames(TKeySystemNames& names, const std::string& text)
{
    const std::string all = trimStr(text);
    if (all.empty()) {
        (void)showError(TranslateFromGerman("Die Zwischenablage enthält keinen Text").Text);
        return 0;
    }
    int filled = 0;
    std::size_t start = 0;
    // For "A\r\nB" start runs 0, 2, 3, 5: the empty piece between \r and \n is skipped below, and
    // 5 exceeds the size 4, which ends the loop.
    while (start <= all.size()) {
        std::size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = trimStr(all.substr(start, end - start));
        start = end + 1;
        // Names filled by earlier lines count too, so a repeated line is taken once. Letter case
        // matters here: "haus" is added beside "Haus", and CheckKeySystemNames then reports the
        // pair.
        if (line.empty() || std::find(names.begin(), names.end(), line) != names.end())
            continue;
        const auto free =
            std::find_if(names.begin(), names.end(), [](const std::string& n) { return !hasVisibleChar(n); });
        // The names already filled in stay and are counted in the result.
        if (free == names.end()) {
            (void)showError("Cannot add \"" + line + "\" (and the following)");
            break;
        }
        *free = line;
        ++filled;
    }
    return filled;
}
