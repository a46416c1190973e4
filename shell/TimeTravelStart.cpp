/*
 * Collects the current session's user, data path and settings for a second instance and returns
 * the launch result unchanged. The caption text takes the other direction, turning the session's
 * UTC moment into local text. Both read program-wide state and keep none of their own.
 */
#include "shell/TimeTravelStart.h"

#include "foundation/DateUnit.h"
#include "foundation/InstanceTemp.h"
#include "store/DataFileUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/ProtectedString.h"
#include "store/CoreGlobals.h"
#include "store/StoreSession.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/TimeBackUnit.h"

#include <cmath>
#include <cstdio>

namespace
{

// "<user id>;;<the user's record line, protected>": the snapshot may not know the user yet, or know an older
// password, so the instance takes the user as it is now.
std::string loginText()
{
    TMiniDB* db = MainDB;
    const std::int32_t user = storeSession().LoggedInUserId;
    if (!db || !db->isOpen() || user <= 0 || db->getClass(user) != kKindUser)
        return {};
    std::string line;
    if (!db->getRecordLine(user, line) || line.empty())
        return {};
    // The id was checked to be above 0, so the cast to unsigned keeps its value.
    return std::to_string(user) + ";;" + protectString(static_cast<std::uint32_t>(user), line, true);
}

} // namespace

int StartTimeTravelAt(TDateTime utc, const std::string& currentItems, std::string* failure)
{
    const std::optional<std::string> folder = ClientTimeTravelFolder();
    if (!folder)
        return 1;
    // This function owns the log and only lends it to the call below; it is destroyed on return.
    const auto log = makeTimebackLog(*folder);
    return StartTimeTravelInstance(log.get(), utc, gPgmSet.dataPath, currentItems, loginText(),
                                   getInstanceTempFolder(true), gPgmSet, failure);
}

std::string TimeTravelDateText()
{
    const TDateTime utc = storeSession().TimeTravelDate;
    if (!TimeTravelActive || utc == 0)
        return {};
    const TDateTime local = utcToLocal(utc);
    // The day's fraction times 1440 can land just under a whole minute. For 14:30 a result of
    // 869.99999999 would floor to 14:29; the small addition makes it 870, which prints as 14:30.
    // Seconds are dropped.
    const auto minutes = static_cast<long long>(std::floor((local - std::floor(local)) * 24 * 60 + 1e-7));
    char time[8];
    std::snprintf(time, sizeof time, "%02lld:%02lld", minutes / 60 % 24, minutes % 60);
    return gPackedDateToText(dateTimeToPacked(local)) + " " + time;
}
