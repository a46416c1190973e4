/*
 * Makes and keeps the text that names the holder of a lock. LockIdentity builds the user and host
 * part on first use and caches it; SetLockIdentity stores the form in use, with or without the
 * instance tag, and currentLockIdentity hands that out or falls back to the plain one. Both cached
 * values are shared by the whole process.
 */
#include "store/LockIdentity.h"

#include "foundation/CharRefs.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace
{

std::string systemUserName()
{
    struct passwd pw {
    };
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    // A return of 0 with a null result means that the user has no entry. The empty name then
    // becomes "NoName" in makeLockIdentity.
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
        return result->pw_name;
    return {};
}

std::string systemHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name) != 0)
        return {};
    // gethostname may leave a cut name without its terminator, so the spare last byte is set to 0.
    name[HOST_NAME_MAX] = 0;
    return name;
}

std::optional<std::string> g_lockIdentity;
std::optional<std::string> g_currentIdentity;

std::string makeInstanceTag()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    int ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", monthTicks(tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms));
    return buf;
}

} // namespace

std::string makeLockIdentity(std::string_view userName, std::string_view hostName)
{
    std::u16string user = utf8ToUtf16(userName);
    std::u16string host = utf8ToUtf16(trimBlanks(hostName));
    // Lengths count UTF-16 units. If both names fall back to "NoName", they are equal and the host
    // is left out.
    if (user.empty() || user.size() > 255)
        user = u"NoName";
    if (host.size() <= 1 || host.size() > 256)
        host = u"NoName";
    std::string identity = asciiWithCharRefs(user);
    std::string encodedHost = asciiWithCharRefs(host);
    if (!equalsIgnoringAsciiCase(identity, encodedHost))
        identity += "@" + encodedHost;
    return identity;
}

std::string LockIdentity()
{
    if (!g_lockIdentity)
        g_lockIdentity = makeLockIdentity(systemUserName(), systemHostName());
    return *g_lockIdentity;
}

void setWorkstationNames(std::string_view userName, std::string_view hostName)
{
    g_lockIdentity = makeLockIdentity(userName, hostName);
    // Drops the form built from the old names; an instance tag is missing until SetLockIdentity
    // runs again.
    g_currentIdentity.reset();
}

std::uint32_t monthTicks(int dayOfMonth, int hour, int minute, int second, int milliseconds)
{
    std::uint32_t seconds = static_cast<std::uint32_t>(dayOfMonth * 86400 + hour * 3600 + minute * 60 + second);
    // Day 2, 01:00:00.500 is 176400 seconds, giving 88200250 or hexadecimal 541D43A. Even the end
    // of day 31 fits in 32 bits.
    return seconds * 500 + static_cast<std::uint32_t>(milliseconds / 2);
}

namespace
{

// Made when the program starts, so that two instances started apart get different tags.
std::string g_instanceTag = makeInstanceTag();

} // namespace

const std::string& instanceTag()
{
    return g_instanceTag;
}

void setInstanceTag(std::string_view tag)
{
    g_instanceTag = std::string(tag);
}

void SetLockIdentity(bool perInstance)
{
    // Stores a finished text, so a later setInstanceTag shows only after another call.
    g_currentIdentity = perInstance ? LockIdentity() + "@@" + instanceTag() : LockIdentity();
}

std::string currentLockIdentity()
{
    return g_currentIdentity ? *g_currentIdentity : LockIdentity();
}

std::string displayIdentity(std::string_view identity)
{
    return std::string(identity.substr(0, identity.find("@@")));
}
