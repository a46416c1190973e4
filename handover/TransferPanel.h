#pragma once
// The handover page's panel as data: the one pending order with its keys, and what every input of the panel shows
// (text, entries, enabled, read only, colour). Starting a handover fills it, the input rules react to what the
// user types, and the apply hands it to ApplyHandover. The page's widgets only mirror this object, so that every
// rule can be run without widgets.
#include "handover/HandoverApply.h"
#include "handover/TransferOrders.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The colour an input shows: editable pale yellow, read only white, greyed, invalid light red (blocks the apply),
// and the grey of a cleared panel.
enum class TInputLook { Cleared, Editable, ReadOnly, Greyed, Invalid };

struct TPanelInput {
    std::string Text;
    bool Enabled = false;
    bool ReadOnly = true;
    TInputLook Look = TInputLook::Cleared;
};

struct TPanelChoice {
    std::string Text;
    std::int64_t Id = 0;
    bool operator==(const TPanelChoice&) const = default;
};

struct TPanelCombo : TPanelInput {
    std::vector<TPanelChoice> Entries;
    int Selected = -1;
    // The id of the selected entry; 0 when none is selected.
    std::int64_t selectedId() const;
    // Selects the entry with the id; false (selection unchanged) when none carries it.
    bool selectId(std::int64_t id);
};

struct TPanelCheck {
    bool Enabled = false;
    bool Checked = false;
    bool Visible = true;
};

// The German words of the six kind buttons (kind 1..6), which name the kind in the group box.
std::string TransferKindCaption(int kind);
// The guidance page of a kind ("issue.html" ...), "index.html" for kind 0.
std::string TransferHelpPage(int kind);
// The unit's own texts: 1 handover pending, 2 no key, 4 start from a holding, 11 cancel, 12 the word for now.
std::string FrameTransferText(int n);
std::string FrameTransferText1(int n, std::string_view param);

class TTransferPanel
{
public:
    TTransferPanel();

    // The pending order (Kind 0: nothing pending) and its keys.
    std::unique_ptr<TTransferOrder> Order;
    std::vector<std::int64_t> Keys;

    bool GroupEnabled = false;
    std::string GroupCaption = " \xC3\x9C"
                               "bergabe ";
    int MarkedKind = 0; // the kind whose panel is marked; 0 none
    TPanelInput TransferKeyNameEd;
    TPanelInput TransferKeyEmbossCombo;
    TPanelCombo TransferOldOwnerEd;
    TPanelCombo TransferNewOwnerEd;
    TPanelInput TransferDateEd;
    TPanelInput TransferLimitEd;
    TPanelInput TransferUserEd;
    TPanelInput TransferRemEd;
    TPanelInput TransferOldQuantityEd;
    TPanelInput TransferAdjustQuantityEd;
    TPanelInput TransferNewQuantityEd;
    std::string TransferQuantitySignLabel;
    bool DateUpDownVisible = true;
    bool DateUpDownEnabled = false;
    bool LimitUpDownEnabled = false;
    bool QuantityUpDownEnabled = false;
    bool GoOldOwnerEnabled = false;
    bool GoNewOwnerEnabled = false;
    bool CancelEnabled = false;
    bool ApplyEnabled = false;
    TPanelCheck PrintCheck;
    TPanelCheck BestandCheck;
    TPanelCheck getSignatureCheck{false, false, false};

    // Prepares a handover. holder receives (issue) or gives (return, lost, found); counterpart is the cabinet the
    // key comes from or goes to. keys null: the key shown on the keys page. Quantity 0 means 1 up to 999. False
    // when refused (pending order, rights, no key, keys page editing); true when the panel was filled, and also
    // when a double lock stopped it afterwards (the panel is idle then).
    bool StartTransfer(int kind, std::int64_t holder, std::int64_t counterpart, const std::string& prevDateText,
                       const std::string& prevDocNo, const std::string& marking, std::int32_t quantity,
                       const std::vector<std::int64_t>* keys, const std::string& remark,
                       const std::string& prevHoldingGuid);
    // True while an order with a kind is pending; with show the handover page is shown with text 1.
    bool IsTransferPending(bool show);
    // Back to the idle panel; the order object stays until the next start.
    void ResetPanel();
    // The group's caption in the language shown: the marked kind's name, else "Übergabe".
    void RetitleGroup();
    // After a switch of the language: the caption, the date's "now" and the one-entry owner choices (a stock or a
    // pseudo holder named by its word) in the language shown; typed input stays.
    void RetranslateTexts();
    // The word for the current date and time, in German or in the language shown.
    bool isNowWord(std::string_view text) const;

    // The kind buttons: issue, damaged and order start a handover; return, lost and found only show their
    // guidance and say where they start.
    void KindButtonClick(int kind);
    // "Abbruch": asks, and on Yes resets the panel with nothing pending.
    void TransferCancelBtnClick();
    // "Ausführen".
    THandoverApplyResult TransferApplyBtnClick();

    // Input rules; each takes the text the user typed.
    void TransferDateEdChange(const std::string& text);
    void TransferDateEdExit();
    void TransferDateUpDownClick(bool up);
    void TransferLimitEdChange(const std::string& text);
    void TransferLimitEdExit();
    void TransferLimitUpDownClick(bool up);
    // The quantity field takes figures from 1 to the order's maximum as they are typed; an empty field stands for 1
    // while typing and shows it once left.
    void TransferAdjustQuantityEdChange(const std::string& text);
    void TransferAdjustQuantityEdExit();
    void TransferQuantityUpDownClick(bool up);
    // The most the quantity field takes, and the words naming why: the pieces of the holding the handover ends
    // ("höchstens 5 sind ausgegeben"), else the most one handover books ("höchstens 999 je Übergabe"); translated.
    std::int32_t quantityMost() const;
    std::string quantityLimitReason() const;
    void TransferNewOwnerEdSelect(int index);
    void TransferOldOwnerEdSelect(int index);
    void setMarkingText(const std::string& text) { TransferKeyEmbossCombo.Text = text; }
    void setRemarkText(const std::string& text) { TransferRemEd.Text = text; }

    // "..." beside the new holder: the key-holders page in pick mode.
    void TransferGoNewOwnerBtnClick();
    // Takes over the person picked on the key-holders page (on entering the page).
    void AdoptCurrentPersonAndUser();
    // After a person was saved: all persons again, keeping the selection.
    void RefreshNewOwnerCombo();

    // What the panel shows, as the apply reads it.
    THandoverInputs inputs() const;

    // The guidance page last asked for.
    std::string HelpPage = "index.html";
    // Mirrors the panel in the widgets while a click is still running (a refreshed stock before a message).
    std::function<void()> Shown;

private:
    void markKind(int kind);
    void fillEndpointCombo(TPanelCombo& combo, const TTransferEndpoint& endpoint);
    void setInputStates();
    void setReceiptBoxes();
    void updateNewStock();
    // Reloads the file; when another workstation changed what the panel shows (a key's stock or holdings, the
    // entry chosen as source or receiver), the panel shows it anew, says so and answers false, so that the clerk
    // looks again before anything is written. A change of anything else does not stop the apply.
    bool shownFiguresCurrent();
    void showStock(const std::string& stock);

    // What the panel relies on of a key, as the file has it.
    struct TKeyFigures {
        std::string Stock;
        std::string Holdings;
        bool operator==(const TKeyFigures&) const = default;
    };
    static TKeyFigures keyFiguresOf(std::int64_t key);
    std::map<std::int64_t, TKeyFigures> keyFiguresNow() const;
    // False when the combo's chosen record would now be shown under another name.
    bool choiceCurrent(const TPanelCombo& combo, std::int32_t status);
    void refreshChoice(TPanelCombo& combo, std::int32_t status);
    // The quantity of the holding a return, loss or find ends, as the file has it now.
    void refreshHoldingQuantity();

    // The figures taken now, and the database's change count they were taken at.
    void rememberShownKeys(std::map<std::int64_t, TKeyFigures> figures);

    // The quantity booked for the field's text: an empty field books 1.
    std::int64_t typedQuantity() const;

    bool m_quantityOfHolding = false;                // the maximum is the pieces of the holding the handover ends
    std::string m_nowShown;                          // the word the date field was given, in the language of its time
    std::map<std::int64_t, TKeyFigures> m_shownKeys; // each key's figures the panel was filled or refreshed with
    std::optional<std::int32_t> m_shownChange;       // none: taken while a change was under way
};
