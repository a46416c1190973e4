/*
 * Hands the keys page its cabinet rows and the windows it can open. InstallKeyPageServices stores
 * a maker and four callbacks; until it has run, the page has none of these from here. The page
 * talks to its rows through IKeyCabinetRows, and TCabInFrameRows passes those calls on to the
 * frame that shows them.
 */
#include "handover/ui/KeyPageServices.h"

#include "foundation/ItemListUnit.h"
#include "frames/FrameKeysUnit.h"
#include "frames/ui/FrameKeysView.h"
#include "handover/ui/CabInFrame.h"
#include "handover/ui/InventoryForm.h"
#include "handover/ui/KeyBoxForm.h"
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
    bool save(std::int32_t key, std::string& errorText, bool checkOnly) override
    {
        // SaveRows takes no key, so the frame must be told first which key its rows belong to, for
        // a mere check as well.
        m_frame->SetKey(key);
        return m_frame->SaveRows(errorText, checkOnly);
    }
    std::vector<std::int32_t> selectedCabinets() const override
    {
        std::vector<std::int32_t> cabinets;
        // The frame hands over a list that is freed here; when it gives none, the result is an
        // empty vector.
        if (const std::unique_ptr<TItemList> chosen = m_frame->SelectedCabinets())
            for (TItemValue cabinet : *chosen)
                cabinets.push_back(static_cast<std::int32_t>(cabinet));
        return cabinets;
    }
    std::int32_t currentCabinet() const override { return m_frame->CurrentCabinet(); }
    void setEditMode(bool editing) override
    {
        // Asking for the mode already in force does nothing, so the frame does not enter a mode
        // twice.
        if (editing == m_frame->EditMode())
            return;
        if (editing)
            m_frame->EnterEditMode();
        else
            m_frame->EnterViewMode();
    }
    void refillChoices() override { m_frame->RefillCabinetCombos(); }

private:
    // Not owned: the frame is a child widget of the page's owner and must outlive this adapter's
    // calls.
    TCabInFrame* m_frame;
};

} // namespace

void InstallKeyPageServices()
{
    setKeyCabinetRowsMaker([](QWidget* owner, std::function<void()> rowsResized) {
        auto* frame = new TCabInFrame(owner);
        frame->setObjectName(QStringLiteral("CabInFrame"));
        frame->OnRowsChanged = std::move(rowsResized);
        TKeyCabinetRowsWidget made;
        made.widget = frame;
        made.rows = std::make_unique<TCabInFrameRows>(frame);
        return made;
    });
    TKeyServices& services = keyServices();
    services.showInventory = [](std::int32_t key) { return ShowInventoryForm(key); };
    services.showKeyBox = [](std::int32_t keySystem, std::int32_t group, const std::string& lockCode,
                             const std::string& length) {
        // The presets come first because the window is kept between openings and would otherwise
        // show its earlier choices.
        PrepareKeyBoxForm(4, keySystem, group, lockCode, length);
        (void)ShowKeyBoxModal();
    };
    services.showStampedCopies = [] { KeyStampBtnClick(ClavoraMainWindow()); };
    // The double-lock window belongs to the basket's service.
    services.showDoubleLock = [](std::int32_t key) {
        // The basket is looked up at each call, not at installation; without one no window opens.
        if (IBasketWindows* basket = serviceOrNotice<IBasketWindows>())
            basket->ShowDoubleLockForm(key);
    };
}
