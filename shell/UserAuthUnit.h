#pragma once
// The rights of the logged-in user: thirteen rights areas, each with a level, and the locking systems and
// buildings hidden from the user. Every user action first asks whether its right is denied; a denied test shows
// the refusal itself, so callers only stop.
#include "foundation/ItemListUnit.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TMiniDB;

// Rights areas.
enum TUserAuthIndex : int {
    UserCanEditPersons = 0,
    UserCanEditKeys = 1,
    UserCanEditDoors = 2,
    UserCanEditSystems = 3,
    UserCanEditUsers = 4,
    UserCanKeyIssue = 5,
    UserCanKeyReturn = 6,
    UserCanKeyLost = 7,
    UserCanKeyOrder = 8,
    UserCanSettings = 9,
    UserCanTextSettings = 10,
    UserCanPrint = 11,
    // Closing entry: always at level 1, so that what maps to it is refused silently.
    UserCan_Last_AllesVerboten = 12,
};
constexpr int kUserAuthCount = 13;

// Levels: 0 and 1 refuse, 2 grants, 3 grants only for records in a key cabinet assigned to the user.
enum TUserAuthorisation : std::int32_t {
    UaNotDef = 0,
    UaNo = 1,
    UaYesAll = 2,
    UaAssignedCabinet = 3,
};

using TUserAuthsArray = std::array<TUserAuthorisation, kUserAuthCount>;

// Handover kinds as the rights see them.
enum TTransferKindForRights : int {
    TransferOrder = 1,
    TransferIssue = 2,
    TransferReturn = 3,
    TransferDamaged = 4,
    TransferLost = 5,
    TransferFound = 6,
    TransferNotDamaged = 7,
};

class TUserAuth
{
public:
    TUserAuth();
    ~TUserAuth();
    TUserAuth(const TUserAuth&) = delete;
    TUserAuth& operator=(const TUserAuth&) = delete;

    TUserAuthsArray Levels{};
    TItemList HiddenKeySystems; // locking-system numbers from the user's "cnvks"
    TItemList HiddenBuildings;  // building ids from the user's "cnvb"

    // Every level := level, then area 12 := 1.
    void SetAllLevels(TUserAuthorisation level);

    // Fills levels (all 0 first) from a user's protected rights string. The string must carry that user's id;
    // one made for no user (number 0) is an older form, accepted with a status-log warning; one made for another
    // user is refused like an unreadable one: error box, all levels 0. A user id of 0 checks no number.
    static void setUserAuthsArray(std::int32_t userId, const std::string& rightsText, TUserAuthsArray& levels);

    // The after-login step: binds the rights to the user and database. With rightsInUse the levels come from the
    // user's "rg", else areas 0..11 get level 2; the hidden lists come from "cnvks" and "cnvb".
    void LoginUser(TMiniDB* db, std::int32_t userId, bool rightsInUse);
    // A client without user management: everything but area 12 granted, no user.
    void LoginWithoutUsers(TMiniDB* db);
    // Logout: nothing granted, no user, no hidden lists, no database.
    void Reset();

    std::int32_t userId() const { return m_userId; }
    TMiniDB* database() const { return m_db; }

    bool RightDenied(TUserAuthIndex index) const;
    // record 0: no record. The load-state refusal (step 2) is shown even when silent.
    bool RightDeniedFor(TUserAuthIndex index, std::int32_t record, bool silent) const;
    bool RightDeniedForAny(TUserAuthIndex index, const TItemList* records) const;
    // No message: level 2 grants, level 3 only when the record is one of the user's key cabinets.
    bool RightForItem(TUserAuthIndex index, std::int32_t record) const;
    // True when one of the ids is a key cabinet linked with the user's record.
    bool HasAssignedItem(const TItemList& records) const;
    // Names (CR-separated) of the active users whose own rights string gives level 2 in that area.
    std::string UsersHoldingRight(TUserAuthIndex index) const;

    static TUserAuthIndex RightForTransferKind(int transferKind);

private:
    void readHiddenLists();
    void releaseHiddenLists();

    TMiniDB* m_db = nullptr;
    std::int32_t m_userId = 0;
};

// The program's one rights object, created empty (everything refused) at start-up.
extern TUserAuth* gUserAuth;

// RightDenied of an object that may be missing: a missing one denies everything without a message.
bool RightDenied(const TUserAuth* auth, TUserAuthIndex index);

// The program's read-only mode (time travel, a data folder without write access, a database in use at this
// workstation) refuses every right; the shell installs the query. Without one the mode is off.
using TReadOnlyModeQuery = bool (*)();
void setReadOnlyModeQuery(TReadOnlyModeQuery query);
// Why the read-only mode is on, so that its refusal names the cause instead of a missing right. Without a query, or
// for a cause it does not name, the general refusal is shown.
enum class TReadOnlyReason { Unnamed, InUseHere };
using TReadOnlyReasonQuery = TReadOnlyReason (*)();
void setReadOnlyReasonQuery(TReadOnlyReasonQuery query);

// Caption and group of a rights area as the rights editor shows them, translated; empty for area 12.
std::string UserAuthCaption(TUserAuthIndex index);
std::string UserAuthGroup(TUserAuthIndex index);
// Text n of the unit's table, translated (42, 64, 65, 66, 67: the refusals).
std::string UserAuthText(int n);
