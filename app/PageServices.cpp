/*
 * Connects the cabinet, inventory, key-box, pinning and holding windows to the interfaces through
 * which the pages call them. InstallPageServices registers two makers, which build a new frame on
 * each call, and two service objects, which exist once and hold no state. A call from a page then
 * goes through a thin adapter to a frame, to a dialog function, or to another service looked up at
 * that moment. Each maker returns its widget together with the object or function that drives it.
 */
#include "app/PageServices.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"

#include "foundation/ItemListUnit.h"
#include "frames/FrameCylsUnit.h"
#include "frames/FrameKeysUnit.h"
#include "frames/KeyHoldersUnit.h"
#include "frames/ui/FrameCylsView.h"
#include "frames/ui/FrameKeysView.h"
#include "shell/DoneTransfers.h"
#include "handover/HandoverApply.h"
#include "handover/TransferExecution.h"
#include "handover/ui/CabInFrame.h"
#include "handover/ui/FristEdUnit.h"
#include "handover/ui/HandoverSetup.h"
#include "handover/ui/InventoryForm.h"
#include "handover/ui/KeyBoxForm.h"
#include "handover/ui/PinningFormUnit.h"
#include "handover/ui/PinningFrameUnit.h"
#include "handover/ui/StampedKeysFrameUnit.h"
#include "shell/FeatureServices.h"
#include "shell/ShellPages.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <memory>

namespace
{

// The keys page's cabinet rows are a TCabInFrame.
class TCabInFrameRows : public IKeyCabinetRows
{
public:
    explicit TCabInFrameRows(TCabInFrame* frame) : m_frame(frame) {}
    void load(std::int32_t key) override { (void)m_frame->LoadRows(key); }
    void clear() override { m_frame->ClearRows(false); }
    void preset(std::int32_t cabinet) override { m_frame->PresetCabinet(cabinet); }
    // SaveRows takes no key of its own, so the frame must be given the key first. A check-only
    // call sets it as well.
    bool save(std::int32_t key, std::string& errorText, bool checkOnly) override
    {
        m_frame->SetKey(key);
        return m_frame->SaveRows(errorText, checkOnly);
    }
    std::vector<std::int32_t> selectedCabinets() const override
    {
        std::vector<std::int32_t> cabinets;
        // A null list gives an empty vector, so the caller sees no difference between no list and
        // no selection. The list is owned here and freed after the loop; only the numbers leave.
        if (const std::unique_ptr<TItemList> chosen = m_frame->SelectedCabinets())
            for (TItemValue cabinet : *chosen)
                cabinets.push_back(static_cast<std::int32_t>(cabinet));
        return cabinets;
    }
    std::int32_t currentCabinet() const override { return m_frame->CurrentCabinet(); }
    void setEditMode(bool editing) override
    {
        // Only a real change reaches the frame: asking for editing while it already edits must not
        // run EnterEditMode a second time.
        if (editing == m_frame->EditMode())
            return;
        if (editing)
            m_frame->EnterEditMode();
        else
            m_frame->EnterViewMode();
    }
    void refillChoices() override { m_frame->RefillCabinetCombos(); }

private:
    // Not owned: the frame is a widget under its parent, so this adapter must not be used after
    // the frame is destroyed.
    TCabInFrame* m_frame;
};

// The keys page's small commands: the handover folder's windows, the basket's double-lock window and the doors page.
class TKeyPageServices : public IKeyPageServices
{
public:
    bool showInventory(std::int32_t key) override { return ShowInventoryForm(key); }
    void showDoubleLock(std::int32_t key) override
    {
        // The basket is looked up at each call, so it may be installed after this object. Without
        // it the pointer is null and no window opens.
        if (IBasketWindows* basket = serviceOrNotice<IBasketWindows>())
            basket->ShowDoubleLockForm(key);
    }
    void showKeyBox(std::int32_t keySystem, std::int32_t group, const std::string& lockCode,
                    const std::string& length) override
    {
        // The form takes its values from the prepare call, since the modal call has no arguments;
        // the order of the two matters.
        PrepareKeyBoxForm(4, keySystem, group, lockCode, length);
        (void)ShowKeyBoxModal();
    }
    bool startNewDoor(const std::string& name, std::int32_t keySystem, std::int32_t key) override
    {
        return DoorsPageStartNewDoor(name, keySystem, key);
    }
    void showStampedCopies() override { KeyStampBtnClick(ClavoraMainWindow()); }
};

// The holders grids of the keys and key-holders pages: revoking a damage, the lending overview and the holding's
// details.
class THoldingServices : public IKeyHoldingServices
{
public:
    bool notDamaged(const TOwnerInfo& holding) override { return ExecuteNotDamaged(&holding, ""); }
    void printLendControl(std::int64_t person) override
    {
        if (IReceiptPrinting* printing = serviceOrNotice<IReceiptPrinting>())
            printing->PrintHandoverProtocols(person, CollectTransfersOfHolder(person, true), false);
    }
    bool editDetails(const TOwnerInfo* holding) override { return ShowFristEdForm(holding); }
};

} // namespace

void InstallPageServices()
{
    setKeyCabinetRowsMaker([](QWidget* owner, std::function<void()> rowsResized) {
        // The owner is handed over as the frame's parent; nothing here deletes the frame.
        auto* frame = new TCabInFrame(owner);
        frame->setObjectName(QStringLiteral("CabInFrame"));
        frame->OnRowsChanged = std::move(rowsResized);
        TKeyCabinetRowsWidget made;
        made.widget = frame;
        made.rows = std::make_unique<TCabInFrameRows>(frame);
        return made;
    });
    // Static because only its address is registered: the object has to outlive this function and
    // serve every later call.
    static TKeyPageServices keyPage;
    installService<IKeyPageServices>(&keyPage);
    // The cylinders page shows the pinning through the handover folder's display and edits it with its editor.
    setPinningDisplayMaker([](QWidget* owner, std::function<void()> heightChanged) {
        auto* frame = new TPinningFrame(owner);
        frame->setObjectName(QStringLiteral("PinsFrame"));
        frame->OnHeightChanged = std::move(heightChanged);
        TPinningDisplay display;
        display.widget = frame;
        // The function keeps a plain pointer to the frame, so it may be called only while the
        // widget exists.
        display.show = [frame](const std::string& pinText) { frame->ShowPinning(pinText); };
        return display;
    });
    static THoldingServices holdings;
    installService<IKeyHoldingServices>(&holdings);
}
