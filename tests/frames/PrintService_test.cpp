// The print service: without one installed the pages show the "not available yet" notice; an installed one gets
// the job and its answer comes back unchanged.
#include "foundation/MsgDlgUnit.h"
#include "frames/PrintService.h"
#include "foundation/GuidText.h"
#include "shell/DoneTransfers.h"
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
        list = std::move(done);
        return true;
    }
    int lists = 0;
    std::int32_t lastRecord = 0;
    std::unique_ptr<TDoneTransfersList> list;
};

TEST(PrintService, WithoutAServiceThePagesSeeTheNoticeAndTheInstalledOneTakesTheJob)
{
    TScriptedDialogHost dialogs;
    TScopedDialogHost scoped{&dialogs};
    TOwnerInfo holding;
    holding.item = 5;
    holding.holderId = 9;
    holding.guid = "{0B2E7C5A-1F3D-4E6B-9A8C-7D5E4F3A2B1C}";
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
    // The page's receipt carries its holding as the one done transfer, so that the receipt kept is recorded with it.
    ASSERT_NE(service.list, nullptr);
    ASSERT_EQ(service.list->count(), 1);
    EXPECT_EQ(service.list->Holder, 9);
    EXPECT_EQ(service.list->entry(0)->Key, 5);
    EXPECT_EQ(guidToStr(service.list->entry(0)->HoldingGuid), guidToStr(strToGuid(holding.guid)));
    EXPECT_EQ(dialogs.requests().size(), 2u);
    installService<IReceiptPrinting>(nullptr);
}

} // namespace
