/*
 * Adapts the bulk tool interface to the handover functions by forwarding each call with fixed
 * values for the arguments the interface does not offer. Results are passed back unchanged, so
 * success and failure mean what the called function reports. The object keeps no state of its own,
 * which lets one shared instance serve all callers.
 */
#include "handover/BulkToolSupport.h"

#include "handover/DemoData.h"
#include "handover/TransferExecution.h"
#include "shell/BulkToolServices.h"
#include "shell/ShellPages.h"

namespace
{

class TBulkToolServices : public IBulkToolServices
{
public:
    bool ReturnHolding(const TOwnerInfo* holding, const std::string& remark) override
    {
        return ExecuteReturnOfHolding(holding, remark, 0);
    }
    bool ReturnAllHoldingsOfKey(std::int32_t key, const std::string& remark, const TWorkProgress& progress) override
    {
        return ReturnAllHoldingsOfItem(key, 0, remark, 0, progress);
    }
    bool ReturnAllKeysOfHolder(std::int32_t holder, const std::string& remark) override
    {
        return ReturnAllHoldingsOfHolder(holder, remark, 0);
    }
    std::int32_t MakeDemoKey(const std::string& name, std::int32_t keySystem, std::int32_t keyType, std::int32_t number,
                             const std::string& remark) override
    {
        return NewDemoKey(name, keySystem, keyType, number, remark, nullptr, true);
    }
    std::int32_t MakeDemoCylinder(const std::string& name, std::int32_t keySystem, std::int32_t number,
                                  const std::string& remark) override
    {
        return NewDemoCylinder(name, keySystem, number, remark, nullptr, nullptr, true);
    }
    std::int32_t MakeDemoDoor(const std::string& name, const std::string& remark, std::int32_t building,
                              std::int32_t room) override
    {
        return NewDemoDoor(name, remark, building, room, nullptr, true);
    }
    std::int32_t MakeDemoPerson(const std::string& name, const std::string& remark, std::int32_t building) override
    {
        return NewDemoPerson(name, remark, false, building, nullptr, true, true);
    }
    std::vector<std::int32_t> CurrentPageListedIds() override
    {
        const auto& current = pageCallbacks().currentPage;
        // The page callback may be unset; -1 then stands for no current page. A page without a
        // view gives an empty list, so callers cannot tell it from a page that lists nothing.
        const int page = current ? current() : -1;
        if (const IPageView* view = PageFrame(page))
            return view->listedIds();
        return {};
    }
};

} // namespace

IBulkToolServices& bulkToolServices()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // stored.
    static TBulkToolServices services;
    return services;
}
