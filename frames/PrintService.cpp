#include "frames/PrintService.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/MainCommands.h"

namespace
{

IPrintService*& installed()
{
    static IPrintService* service = nullptr;
    return service;
}

} // namespace

void setPrintService(IPrintService* service)
{
    installed() = service;
}

IPrintService* printService()
{
    return installed();
}

TPrintResult RunPrintJob(const TPrintJob& job)
{
    if (IPrintService* service = installed())
        return service->PrintList(job);
    (void)showInfo(notAvailableText());
    return {};
}

bool PrintHoldingReceipt(std::int32_t record, const TOwnerInfo& holding)
{
    if (IPrintService* service = installed())
        return service->PrintSingleReceipt(record, holding);
    (void)showInfo(notAvailableText());
    return false;
}
