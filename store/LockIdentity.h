#pragma once
// The workstation identity record locks and the write access name their holder by.
#include <cstdint>
#include <string>
#include <string_view>

// user name "@" host name (the host left out when it equals the user), both with character references; computed
// once per run from the system unless set by setWorkstationNames.
std::string LockIdentity();
// The pure rule behind LockIdentity, on UTF-8 names.
std::string makeLockIdentity(std::string_view userName, std::string_view hostName);
// Replaces the names the identity is made of (tests; several workstations simulated on one machine).
void setWorkstationNames(std::string_view userName, std::string_view hostName);
// The instance tag: the time within the month in 2 ms steps, in hexadecimal.
std::uint32_t monthTicks(int dayOfMonth, int hour, int minute, int second, int milliseconds);
const std::string& instanceTag();
// Replaces the instance tag (tests; several instances of one workstation simulated in one process).
void setInstanceTag(std::string_view tag);
// The identity record locks use from now on: LockIdentity, with "@@" and the instance tag when per instance.
void SetLockIdentity(bool perInstance);
// The identity record locks use (LockIdentity until SetLockIdentity runs).
std::string currentLockIdentity();
// An identity as messages show it: cut before "@@".
std::string displayIdentity(std::string_view identity);
