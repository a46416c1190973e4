#pragma once
// What admin/'s maintenance tools need of the folders beside it: the handover engine's returns, the demo record
// makers and the record list of the page shown. app/ installs the one implementation; without it a tool that needs
// it returns nothing and makes nothing.
#include "foundation/WaitPanelUnit.h"

#include <cstdint>
#include <string>
#include <vector>

class TOwnerInfo;

class IBulkToolServices
{
public:
    virtual ~IBulkToolServices() = default;
    // A return of the whole holding to its cabinet or stock, dated today; true when carried out.
    virtual bool ReturnHolding(const TOwnerInfo* holding, const std::string& remark) = 0;
    // Returns every holding of the key, dated today; true when all were returned. Each return is reported as done of
    // the key's holdings: a key held by thousands takes seconds.
    virtual bool ReturnAllHoldingsOfKey(std::int32_t key, const std::string& remark,
                                        const TWorkProgress& progress = {}) = 0;
    // Returns every key and key ring the holder holds, dated today.
    virtual bool ReturnAllKeysOfHolder(std::int32_t holder, const std::string& remark) = 0;
    // The demo record makers: the new record's id (0 when none could be made). The caller has made sure that no
    // record of that name exists: the makers do not search. The records get no links to existing keys, cylinders or
    // doors.
    virtual std::int32_t MakeDemoKey(const std::string& name, std::int32_t keySystem, std::int32_t keyType,
                                     std::int32_t number, const std::string& remark) = 0;
    virtual std::int32_t MakeDemoCylinder(const std::string& name, std::int32_t keySystem, std::int32_t number,
                                          const std::string& remark) = 0;
    virtual std::int32_t MakeDemoDoor(const std::string& name, const std::string& remark, std::int32_t building,
                                      std::int32_t room) = 0;
    virtual std::int32_t MakeDemoPerson(const std::string& name, const std::string& remark, std::int32_t building) = 0;
    // The records the page shown lists, in list order: the keys page's or a master-data page's list; empty on any
    // other page.
    virtual std::vector<std::int32_t> CurrentPageListedIds() = 0;
};
