// The print service: without one installed the pages show the "not available yet" notice; an installed one gets
// the job and its answer comes back unchanged.
#include "foundation/MsgDlgUnit.h"
#include "frames/PrintService.h"
#include "shell/MainCommands.h"
#include "store/HolderLists.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"

#include <gtest/gtest.h>

namespace
{

class TRecordingService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        ++lists;
        TPrintResult result{TPrintOutcome::Done, {job.choices.empty() ? -1 : job.choices.front().tag, "t", false}};
        return result;
    }
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) override
    {
        lastRecord = static_cast<std::int32_t>(holding->item);
        withList = done != nullptr;
        return true;
    }
    int lists = 0;
    std::int32_t lastRecord = 0;
    bool withList = true;
};

TEST(PrintService, WithoutAServiceThePagesSeeTheNoticeAndTheInstalledOneTakesTheJob)
{
    TScriptedDialogHost dialogs;
    TScopedDialogHost scoped{&dialogs};
    TOwnerInfo holding;
    holding.item = 5;
    installService<IReceiptPrinting>(nullptr);
    EXPECT_EQ(RunPrintJob({}).outcome, TPrintOutcome::NotAvailable);
    EXPECT_FALSE(PrintHoldingReceipt(5, holding));
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.last().text, notAvailableText());

    TRecordingService service;
    installService<IReceiptPrinting>(&service);
    TPrintJob job;
    job.choices.push_back({"a", 7, true, true});
    const TPrintResult result = RunPrintJob(job);
    EXPECT_EQ(result.outcome, TPrintOutcome::Done);
    EXPECT_EQ(result.pick.choiceTag, 7);
    EXPECT_TRUE(PrintHoldingReceipt(5, holding));
    EXPECT_EQ(service.lastRecord, 5) << "a copy of the holding";
    EXPECT_FALSE(service.withList) << "a page's receipt carries no done list";
    EXPECT_EQ(dialogs.requests().size(), 2u);
    installService<IReceiptPrinting>(nullptr);
}

} // namespace
