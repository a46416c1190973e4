/*
 * Decides whether the logged-in user may carry out an action, and tells the user why not. A login
 * resets the object, decodes the user's rights string into one level for each area and reads the
 * hidden lists, whose addresses the program's object lends to the store session. RightDeniedFor
 * then weighs the load state of the database, the level, the read-only mode and, for level 3, the
 * key cabinets linked with both record and user, in that order. The read-only mode and its reason
 * come from two queries installed from outside. Until a login succeeds, and after a reset, the
 * levels refuse everything.
 */
#include "shell/UserAuthUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/NumberParse.h"
#include "foundation/ProtectedString.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

namespace
{

// Must equal the number that loadState() reports for generated demo data, as RightDeniedFor
// compares the two.
constexpr int kDemoDataState = 5;

// Refusal texts and the rights editor's captions. Numbers 42, 64, 65, 66 are those the refusals are known by.
TLngUnitTexts& authTexts()
{
    // The numbers are part of the logic: captions 1 to 12 are the area index plus one, and 20 to
    // 22 are the groups. Renumbering them would give areas a wrong name in UserAuthCaption and
    // UserAuthGroup.
    static TLngUnitTexts table("UserAuthUnit", {{1, "Personen"},
                                                {2, "Schlüssel"},
                                                {3, "Türen"},
                                                {4, "Gebäude / Schließanlagen"},
                                                {5, "Benutzer + Benutzerrechte"},
                                                {6, "Schlüssel ausgeben"},
                                                {7, "Schlüssel zurücknehmen"},
                                                {8, "Verlust / Gefunden"},
                                                {9, "Defekt / Nachlieferungen"},
                                                {10, "Einstellungen ändern"},
                                                {11, "Ausdrucke konfigurieren"},
                                                {12, "Listen drucken/exportieren"},
                                                {20, "Stammdaten ändern"},
                                                {21, "Übergabe"},
                                                {22, "Sonstiges"},
                                                {42, "Sie haben keine Befugnis Änderungen durchzuführen."},
                                                {64, "Bitte wenden Sie sich an einen der folgenden Benutzer:"},
                                                {65, "Sie haben keine Berechtigung für diese Übergabe."},
                                                {66, "Sie haben keine Berechtigung für Ausdrucke oder Exporte."},
                                                {67, "Änderungen sind nicht möglich: Der Mandant ist an diesem "
                                                     "Arbeitsplatz bereits in Benutzung, dieses Programm arbeitet "
                                                     "daher nur lesend."}});
    return table;
}

TReadOnlyModeQuery g_readOnlyMode = nullptr;
TReadOnlyReasonQuery g_readOnlyReason = nullptr;

bool readOnlyMode()
{
    return g_readOnlyMode && g_readOnlyMode();
}

TReadOnlyReason readOnlyReason()
{
    return g_readOnlyReason ? g_readOnlyReason() : TReadOnlyReason::Unnamed;
}

// Owns the object that gUserAuth points to. It has to stay above the definition of gUserAuth,
// because variables in one source file are initialised in the order they are written.
std::unique_ptr<TUserAuth> g_instance = std::make_unique<TUserAuth>();

// Every positive number of a ";"-separated text.
void parseIdList(const std::string& text, TItemList& ids)
{
    ids.clear();
    std::size_t start = 0;
    // In "12;0;7" the parts start at 0, 3 and 5; 12 and 7 are kept, 0 is dropped, and the next
    // start, 7, lies beyond the size of 6 and ends the loop. The "<=" lets an empty text, or one
    // ending in ";", pass through with an empty last part.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::int64_t n = strToInt64M1(std::string_view(text).substr(start, end - start));
        // The upper bound keeps out numbers that would not survive the later conversion to a
        // 32-bit record id.
        if (n > 0 && n <= INT32_MAX)
            (void)ids.add(n);
        start = end + 1;
    }
}

enum class RightsOwner { ThisUser, NoUser, OtherUser, Unreadable };

// Whose rights string it is: the number in its head against the user id.
RightsOwner ownerOfRights(std::int32_t userId, const std::string& rightsText, std::string& content)
{
    content = rightsText;
    if (userId > 0 && unprotectString(static_cast<std::uint32_t>(userId), content, false))
        return RightsOwner::ThisUser;
    // unprotectString works on the text in place, so the second attempt needs a fresh copy and not
    // what the first one left behind.
    content = rightsText;
    if (!unprotectString(0, content, false))
        return RightsOwner::Unreadable;
    // Without a user id there is nothing to compare with, so a readable string counts as the
    // user's own.
    if (userId <= 0)
        return RightsOwner::ThisUser;
    // The content is readable but not under this user's number. Protecting it again with number 0
    // shows which case it is: the same text, letter case aside, means it was made for no user, a
    // different one that it carries another number.
    return equalsIgnoringAsciiCase(protectString(0, content, false), rightsText) ? RightsOwner::NoUser
                                                                                 : RightsOwner::OtherUser;
}

} // namespace

TUserAuth* gUserAuth = g_instance.get();

void setReadOnlyModeQuery(TReadOnlyModeQuery query)
{
    g_readOnlyMode = query;
}

void setReadOnlyReasonQuery(TReadOnlyReasonQuery query)
{
    g_readOnlyReason = query;
}

TUserAuth::TUserAuth()
{
    SetAllLevels(UaNo);
}

TUserAuth::~TUserAuth()
{
    releaseHiddenLists();
}

void TUserAuth::SetAllLevels(TUserAuthorisation level)
{
    Levels.fill(level);
    Levels[UserCan_Last_AllesVerboten] = UaNo;
}

void TUserAuth::setUserAuthsArray(std::int32_t userId, const std::string& rightsText, TUserAuthsArray& levels)
{
    // Set first, so that each early return below leaves levels that refuse everything.
    levels.fill(UaNotDef);
    if (rightsText.empty())
        return;
    std::string content;
    switch (ownerOfRights(userId, rightsText, content)) {
    case RightsOwner::ThisUser:
        break;
    case RightsOwner::NoUser:
        logStatus(2, Status::WrongAffiliation, "TUserAuth.setUserAuthsArray()",
                  "rights string of user " + std::to_string(userId) + " carries no user number");
        break;
    case RightsOwner::OtherUser:
        logStatus(4, Status::WrongAffiliation, "TUserAuth.setUserAuthsArray()",
                  "rights string of user " + std::to_string(userId) + " belongs to another user");
        showError("Error in setUserAuthsArray() / decrypt");
        return;
    case RightsOwner::Unreadable:
        logStatus(4, Status::WrongChecksum, "TUserAuth.setUserAuthsArray()",
                  "rights string of user " + std::to_string(userId));
        showError("Error in setUserAuthsArray() / decrypt");
        return;
    }
    // A string shorter than the number of areas leaves the rest at 0, which refuses; surplus bytes
    // are ignored.
    const std::size_t n = std::min<std::size_t>(content.size(), kUserAuthCount);
    for (std::size_t i = 0; i < n; ++i) {
        // The level is the byte value itself, not a digit: byte 2 grants, while the character "2"
        // is 50 and leaves the area at 0. The unsigned type keeps bytes above 127 from turning
        // negative and passing the comparison.
        const auto level = static_cast<std::uint8_t>(content[i]);
        if (level <= UaAssignedCabinet)
            levels[i] = static_cast<TUserAuthorisation>(level);
    }
}

void TUserAuth::LoginUser(TMiniDB* db, std::int32_t userId, bool rightsInUse)
{
    // Clears the former user's levels and lists first, so nothing of them remains if the login
    // stops at the test below.
    Reset();
    m_db = db;
    m_userId = userId;
    if (!db || userId <= 0)
        return;
    if (rightsInUse)
        setUserAuthsArray(userId, db->getField(userId, "rg"), Levels);
    else
        SetAllLevels(UaYesAll);
    // Read whatever came of the rights string, and after m_db and m_userId are set, since the
    // reading uses both without testing them.
    readHiddenLists();
}

void TUserAuth::LoginWithoutUsers(TMiniDB* db)
{
    Reset();
    m_db = db;
    // No user id is set and the hidden lists stay empty, so nothing is filtered and level 2 needs
    // no cabinet lookup.
    SetAllLevels(UaYesAll);
}

void TUserAuth::Reset()
{
    SetAllLevels(UaNo);
    HiddenKeySystems.clear();
    HiddenBuildings.clear();
    releaseHiddenLists();
    m_db = nullptr;
    m_userId = 0;
}

void TUserAuth::readHiddenLists()
{
    parseIdList(m_db->getField(m_userId, "cnvks"), HiddenKeySystems);
    parseIdList(m_db->getField(m_userId, "cnvb"), HiddenBuildings);
    // The store's visibility checks (record filter, locking-system choices, ItemAllowedForUser) read the logged-in
    // user's lists through the session; only the program's rights object stands for that user.
    if (this == gUserAuth) {
        // The session gets the addresses of the members, not copies. They have to be withdrawn
        // before this object goes away, which Reset and the destructor do through
        // releaseHiddenLists.
        storeSession().HiddenKeySystemsOfUser = &HiddenKeySystems;
        storeSession().HiddenBuildingsOfUser = &HiddenBuildings;
    }
}

void TUserAuth::releaseHiddenLists()
{
    TStoreSession& s = storeSession();
    // Withdraws a pointer only if it leads to this object's own list. A second rights object can
    // therefore be reset or destroyed without taking the lists of the logged-in user from the
    // store.
    if (s.HiddenKeySystemsOfUser == &HiddenKeySystems)
        s.HiddenKeySystemsOfUser = nullptr;
    if (s.HiddenBuildingsOfUser == &HiddenBuildings)
        s.HiddenBuildingsOfUser = nullptr;
}

bool TUserAuth::RightDenied(TUserAuthIndex index) const
{
    return RightDeniedFor(index, 0, false);
}

bool TUserAuth::RightDeniedFor(TUserAuthIndex index, std::int32_t record, bool silent) const
{
    if (index < 0 || index >= kUserAuthCount)
        return true;
    // Without a database the state counts as loaded, so the level and the read-only mode alone
    // decide.
    const int state = m_db ? m_db->loadState() : TMiniDB::kLoadOk;
    // With demo data, areas 0 to 8 are granted before levels and read-only mode are looked at.
    if (state == kDemoDataState && index < UserCanSettings)
        return false;
    // Covers areas 0 to 10; with demo data only 9 and 10 get here. Printing, area 11, goes on to
    // the level test even in a faulty load state.
    if (state != TMiniDB::kLoadOk && index < UserCanPrint) {
        // The demo client refuses by design, which the user is told as an information; other states are faults.
        if (state == kDemoDataState)
            showInfo(getLoadErrorText(m_db));
        else if (state != TMiniDB::kNameMoved) // said by the store already, and the client is being left
            showError(getLoadErrorText(m_db));
        return true;
    }
    const TUserAuthorisation level = Levels[static_cast<std::size_t>(index)];
    const bool readOnly = readOnlyMode();
    // Level 3 passes this comparison as well as level 2; its restriction to cabinets follows
    // below.
    bool denied = level < UaYesAll || readOnly;
    // With record 0 there is nothing to look up, and level 3 grants like level 2. Otherwise the
    // record must share a cabinet with the user: record in 4 and 9, user assigned 9 and 12, is
    // granted through 9.
    if (!denied && record != 0 && level == UaAssignedCabinet) {
        TItemList cabinets;
        if (m_db)
            m_db->getLinks(record, kKindCabinet, cabinets);
        denied = !HasAssignedItem(cabinets);
    }
    if (!denied || silent)
        return denied;
    // The user's rights are not the cause: say what is.
    if (readOnly && index != UserCan_Last_AllesVerboten && readOnlyReason() == TReadOnlyReason::InUseHere) {
        showError(UserAuthText(67));
        return true;
    }
    switch (index) {
    case UserCanEditUsers: {
        std::string text = UserAuthText(42);
        // Looked up for this one right, so that the user learns whom to ask. With no holder found
        // the plain refusal is shown.
        const std::string holders = UsersHoldingRight(UserCanEditUsers);
        if (!holders.empty())
            text += "\r\r" + UserAuthText(64) + "\r" + holders;
        showError(text);
        break;
    }
    case UserCanKeyIssue:
    case UserCanKeyReturn:
    case UserCanKeyLost:
    case UserCanKeyOrder:
        showError(UserAuthText(65));
        break;
    case UserCanPrint:
        showError(UserAuthText(66));
        break;
    case UserCan_Last_AllesVerboten:
        break;
    default:
        showError(UserAuthText(42));
        break;
    }
    return true;
}

bool TUserAuth::RightDeniedForAny(TUserAuthIndex index, const TItemList* records) const
{
    // No list and an empty list both ask for the right in general, as with record 0.
    if (!records || records->count() == 0)
        return RightDenied(index);
    for (TItemValue id : *records)
        if (RightDeniedFor(index, static_cast<std::int32_t>(id), false))
            return true;
    return false;
}

bool TUserAuth::RightForItem(TUserAuthIndex index, std::int32_t record) const
{
    if (index < 0 || index >= kUserAuthCount)
        return false;
    switch (Levels[static_cast<std::size_t>(index)]) {
    case UaYesAll:
        return true;
    // Here the record itself has to be one of the user's cabinets, whereas RightDeniedFor looks at
    // the cabinets linked with the record. Load state and read-only mode play no part in this
    // answer.
    case UaAssignedCabinet: {
        TItemList one;
        (void)one.add(record);
        return HasAssignedItem(one);
    }
    default:
        return false;
    }
}

bool TUserAuth::HasAssignedItem(const TItemList& records) const
{
    if (!m_db || m_userId <= 0 || records.count() == 0)
        return false;
    TItemList assigned;
    m_db->getLinks(m_userId, kKindCabinet, assigned);
    // One match is enough. Ids of 0 or below are passed over, so an empty reference cannot grant
    // anything.
    for (TItemValue id : records)
        if (id > 0 && assigned.indexOf(id) >= 0)
            return true;
    return false;
}

std::string TUserAuth::UsersHoldingRight(TUserAuthIndex index) const
{
    std::string names;
    if (!m_db || index < 0 || index >= kUserAuthCount)
        return names;
    TItemList users;
    (void)m_db->listActiveIdsOfClass(kKindUser, users);
    for (TItemValue value : users) {
        const auto id = static_cast<std::int32_t>(value);
        TUserAuthsArray levels{};
        // Decodes each user's own string into a local array, so the levels of the logged-in user
        // stay untouched. A string that is empty or cannot be accepted gives level 0, and that
        // user is not named.
        setUserAuthsArray(id, m_db->getField(id, "rg"), levels);
        // Level 3 does not count as holding the right here, since it depends on the record.
        if (levels[static_cast<std::size_t>(index)] != UaYesAll)
            continue;
        if (!names.empty())
            names += '\r';
        names += m_db->getField(id, "n");
    }
    return names;
}

TUserAuthIndex TUserAuth::RightForTransferKind(int transferKind)
{
    switch (transferKind) {
    case TransferOrder:
    case TransferDamaged:
        return UserCanKeyOrder;
    case TransferIssue:
        return UserCanKeyIssue;
    case TransferReturn:
        return UserCanKeyReturn;
    case TransferLost:
    case TransferFound:
        return UserCanKeyLost;
    default:
        // Kinds without a right of their own, TransferNotDamaged among them, end at the closing
        // area, for which RightDeniedFor has no message.
        return UserCan_Last_AllesVerboten;
    }
}

bool RightDenied(const TUserAuth* auth, TUserAuthIndex index)
{
    return !auth || auth->RightDenied(index);
}

std::string UserAuthText(int n)
{
    return authTexts().text(n);
}

std::string UserAuthCaption(TUserAuthIndex index)
{
    // Area 5, for example, takes text 6, "Schlüssel ausgeben". The closing area is left out
    // because it has no text in the table.
    return index >= 0 && index < UserCan_Last_AllesVerboten ? UserAuthText(static_cast<int>(index) + 1) : std::string();
}

std::string UserAuthGroup(TUserAuthIndex index)
{
    if (index < 0 || index >= UserCan_Last_AllesVerboten)
        return {};
    if (index <= UserCanEditUsers)
        return UserAuthText(20);
    // Areas 5 to 8 belong to text 21 and areas 9 to 11 to text 22; 0 to 4 have already returned
    // with text 20.
    return UserAuthText(index <= UserCanKeyOrder ? 21 : 22);
}
