#pragma once
// What the keys page does for the other master-data pages (the doors and key-holders pages hand a key to it). The
// keys page's view implements it; app/ installs it (see shell/Services.h).
#include <cstdint>

class IKeysPageActions
{
public:
    virtual ~IKeysPageActions() = default;
    // "Ausgeben" of the key the keys page shows; true when the handover was prepared.
    virtual bool IssueCurrentKey() = 0;
    // Shows the keys page with a new key named after the door, for the door's cylinder and the locking system.
    virtual bool NewKeyForDoor(std::int32_t door, std::int32_t keySystem) = 0;
};
