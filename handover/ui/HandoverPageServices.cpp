/*
 * Adapts the handover dialogs and frames to the interfaces through which the master-data pages use
 * them. Two makers build a frame under the page's widget and return it together with a thin
 * adapter that forwards the page's calls. The key-page and holdings services pass most calls
 * straight to a dialog or command, while printLendControl first works out which holdings to print.
 * The functions at the end hand out one shared static object per service.
 */
#include "handover/ui/HandoverPageServices.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "handover/TransferExecution.h"
#include "handover/ui/CabInFrame.h"
#include "handover/ui/FristEdUnit.h"
#include "handover/ui/InventoryForm.h"
#include "handover/ui/KeyBoxForm.h"
#include "handover/ui/PinningFrameUnit.h"
#include "handover/ui/StampedKeysFrameUnit.h"
#include "shell/DoneTransfers.h"
#include "shell/FeatureServices.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <memory>
#include <string>
#include <string_view>

namespace
{

// The keys page's cabinet rows are a TCabInFrame.
class TCabInFrameRows : public IKeyCabinetRows
{
public:
    // The adapter does not own the frame, which belongs to its Qt parent. It must not be used
    // after that widget is gone.
    explicit TCabInFrameRows(TCabInFrame* frame) : m_frame(frame) {}
    void load(std::int32_t key) override { (void)m_frame->LoadRows(key); }
    void clear() override { m_frame->ClearRows(false); }
    void preset(std::int32_t cabinet) override { m_frame->PresetCabinet(cabinet); }
    bool save(std::int32_t key, std::string& errorText, bool checkOnly) override
    {
        // SaveRows takes no key, so the key has to be set first. A checkOnly call sets it too, so
        // the frame keeps that key after a mere check.
        m_frame->SetKey(key);
        return m_frame->SaveRows(errorText, checkOnly);
    }
    std::vector<std::int32_t> selectedCabinets() const override
    {
        std::vector<std::int32_t> cabinets;
        // A null list means nothing to report and gives an empty vector.
        if (const std::unique_ptr<TItemList> chosen = m_frame->SelectedCabinets())
            for (TItemValue cabinet : *chosen)
                cabinets.push_back(static_cast<std::int32_t>(cabinet));
        return cabinets;
    }
    std::int32_t currentCabinet() const override { return m_frame->CurrentCabinet(); }
    void setEditMode(bool editing) override
    {
        // Asking for the mode already in force does nothing, so the frame's mode switch runs on a
        // real change and not on repeated calls.
        if (editing == m_frame->EditMode())
            return;
        if (editing)
            m_frame->EnterEditMode();
        else
            m_frame->EnterViewMode();
    }
    void refillChoices() override { m_frame->RefillCabinetCombos(); }

private:
    TCabInFrame* m_frame;
};

// The keys page's cabinet rows are a TCabInFrame.
class TCabInFrameRowsMaker : public IKeyCabinetRowsMaker
{
public:
    // Both parts of the result refer to the same frame: widget is for the page's layout, rows for
    // its calls. The callback is moved into the frame, which reports changes of its rows through
    // it.
    TKeyCabinetRowsWidget make(QWidget* owner, std::function<void()> rowsResized) override
    {
        auto* frame = new TCabInFrame(owner);
        frame->setObjectName(QStringLiteral("CabInFrame"));
        frame->OnRowsChanged = std::move(rowsResized);
        TKeyCabinetRowsWidget made;
        made.widget = frame;
        made.rows = std::make_unique<TCabInFrameRows>(frame);
        return made;
    }
};

// The cylinders page shows the pinning through a TPinningFrame.
class TPinningFrameDisplay : public IPinningDisplay
{
public:
    explicit TPinningFrameDisplay(TPinningFrame* frame) : m_frame(frame) {}
    void show(const std::string& pinText) override { m_frame->ShowPinning(pinText); }

private:
    TPinningFrame* m_frame;
};

// Works like the cabinet rows maker: the owner widget keeps the frame, and the returned display
// merely points to it.
class TPinningFrameMaker : public IPinningDisplayMaker
{
public:
    TPinningDisplay make(QWidget* owner, std::function<void()> heightChanged) override
    {
        auto* frame = new TPinningFrame(owner);
        frame->setObjectName(QStringLiteral("PinsFrame"));
        frame->OnHeightChanged = std::move(heightChanged);
        TPinningDisplay display;
        display.widget = frame;
        display.pins = std::make_unique<TPinningFrameDisplay>(frame);
        return display;
    }
};

// The keys page's small commands: the handover folder's windows and the basket's double-lock window.
class TKeyPageServices : public IKeyPageServices
{
public:
    bool showInventory(std::int32_t key) override { return ShowInventoryForm(key); }
    void showDoubleLock(std::int32_t key) override
    {
        // Without an IBasketWindows service the command ends here and opens no window.
        if (IBasketWindows* basket = serviceOrNotice<IBasketWindows>())
            basket->ShowDoubleLockForm(key);
    }
    void showKeyBox(std::int32_t keySystem, std::int32_t group, const std::string& lockCode,
                    const std::string& length) override
    {
        // The two calls work together because both use the one dialog that keyBoxForm() keeps: the
        // first stores category, combos and search texts, the second shows them. The returned jump
        // can be dropped, as ShowKeyBoxModal has already opened the target page.
        PrepareKeyBoxForm(kKindKey, keySystem, group, lockCode, length);
        (void)ShowKeyBoxModal();
    }
    void showStampedCopies() override { KeyStampBtnClick(ClavoraMainWindow()); }
};

// The holders grids of the keys and key-holders pages: revoking a damage, the lending overview and the holding's
// details.
class THoldingServices : public IKeyHoldingServices
{
public:
    bool notDamaged(const TOwnerInfo& holding) override { return ExecuteNotDamaged(&holding, ""); }
    // The holdings not yet on a filed receipt; where every holding is on one, the user is told so and may have
    // them all listed again: an empty overview is never numbered for signature.
    void printLendControl(std::int64_t person) override
    {
        IReceiptPrinting* printing = serviceOrNotice<IReceiptPrinting>();
        if (!printing)
            return;
        // Example: a person holds three keys, all on filed receipts. This list has 0 entries, the
        // second one below, collected with false, has 3, so the user is asked whether to list them
        // all. If that one is empty too, the person holds no keys and gets a plain message.
        std::unique_ptr<TDoneTransfersList> listed = CollectTransfersOfHolder(person, true);
        if (!listed)
            return;
        if (listed->count() == 0) {
            const std::unique_ptr<TDoneTransfersList> held = CollectTransfersOfHolder(person, false);
            // Without a database the name is empty and the messages still appear.
            const std::string name = MainDB ? MainDB->getDisplayName(static_cast<std::int32_t>(person)) : "";
            // The German text is translated with its %1 still in place and the name goes in
            // afterwards; a text already holding a name could not be looked up.
            const auto withName = [&name](std::string_view german) {
                std::string text = TranslateFromGerman(german).Text;
                (void)lngReplacePlaceholder(text, "%1", name);
                return text;
            };
            if (!held || held->count() == 0) {
                (void)showInfo(withName("%1 hält keine Schlüssel."));
                return;
            }
            // Every held key, as the overview of all held items lists them; kept, it leaves their receipts as
            // they are.
            if (askYesNo(withName("Alle Schlüssel von %1 stehen schon auf abgelegten Belegen. "
                                  "Eine Übersicht aller Schlüssel erstellen?")) == mrYes)
                printing->PrintHandoverProtocols(person, nullptr, true);
            return;
        }
        // The list changes owner here. The overview of all holdings above passes null instead and
        // sets the last argument to true.
        printing->PrintHandoverProtocols(person, std::move(listed), false);
    }
    bool editDetails(const TOwnerInfo* holding) override { return ShowFristEdForm(holding); }
};

} // namespace

// The static object is made on the first call and lives until the program ends, so the pages may
// keep the reference. The three functions below work the same way.
IKeyCabinetRowsMaker& keyCabinetRowsMakerService()
{
    static TCabInFrameRowsMaker maker;
    return maker;
}

IPinningDisplayMaker& pinningDisplayMakerService()
{
    static TPinningFrameMaker maker;
    return maker;
}

IKeyPageServices& keyPageServicesService()
{
    static TKeyPageServices keyPage;
    return keyPage;
}

// THoldingServices has no fields, so the keys page and the key-holders page can share this object
// without affecting one another.
IKeyHoldingServices& keyHoldingServicesService()
{
    static THoldingServices holdings;
    return holdings;
}
