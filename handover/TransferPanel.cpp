// The handover page's panel: starting a handover, the input rules, cancel and apply.
#include "handover/TransferPanel.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "handover/FrameHistoryUnit.h"
#include "handover/HandoverSession.h"
#include "handover/TransferExecution.h"
#include "handover/TransferTexts.h"
#include "shell/KeySystemList.h"
#include "shell/MainSettings.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/ShellWait.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/DataFileUnit.h"
#include "store/DoubleLocks.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"
#include "store/TextHelpers.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <limits>

namespace
{

// Core text: finish the key input first.
constexpr int kCoreTextFinishKeyInput = 100;
// Numbered text: another workstation changed the data since the panel was filled.
constexpr int kTextChangedElsewhere = 371;
// Counted in bytes of the formatted name; StartTransfer cuts what is longer.
constexpr std::size_t kKeyNameLength = 40;

// The numbers are the keys of the entries in panelTexts, so a new one needs its German text there.
enum FrameTransferTextNo : int {
    kTextPending = 1,
    kTextNoKey = 2,
    kTextStartFromHolding = 4,
    kTextCancelQuestion = 11,
    kTextNow = 12,
};

// Built at the first call and kept for the program's run. The texts keep their %1 and #13# marks
// here; FrameTransferText and FrameTransferText1 pass them through transfer::withBreaks before
// use.
TLngUnitTexts& panelTexts()
{
    static TLngUnitTexts table(
        "FrameTransferUnit",
        {
            {kTextPending, "Bitte beenden Sie zuerst den aktuellen Transfer (%1)#13#(durch Ausf\xC3\xBChren oder "
                           "Abbrechen)"},
            {kTextNoKey, "Bitte w\xC3\xA4hlen Sie erst einen Schl\xC3\xBCssel."},
            {kTextStartFromHolding, "Bitte w\xC3\xA4hlen Sie auf der Schl\xC3\xBCssel-Karte#13#einen Eintrag aus der "
                                    "Besitzer-Liste#13#und dann dort die Funktion \"%1\"."},
            {kTextCancelQuestion, "M\xC3\xB6"
                                  "chten Sie den Vorgang wirklich abbrechen?"},
            {kTextNow, "jetzt"},
        });
    return table;
}

TMiniDB* database()
{
    return transfer::openDatabase();
}

void showPage(int page)
{
    if (const auto& show = pageCallbacks().showPage)
        show(page, false);
}

// Gives -1 when the shell has set no callback for it.
int currentPage()
{
    const auto& current = pageCallbacks().currentPage;
    return current ? current() : -1;
}

void pumpMessages()
{
    if (const auto& pump = pageCallbacks().pumpMessages)
        pump();
}

// Orders and choice lists carry ids in 64 bits while the database calls take 32.
std::int32_t recordId(std::int64_t id)
{
    return static_cast<std::int32_t>(id);
}

std::unique_ptr<TItemList> itemListOf(const std::vector<std::int64_t>& ids)
{
    auto list = std::make_unique<TItemList>();
    for (std::int64_t id : ids)
        (void)list->add(static_cast<TItemValue>(id));
    return list;
}

// Damage goes under the same right as an order, and lost, found and every remaining kind fall to
// the right for losses. StartTransfer asks for kinds from tmOrder to tmFound.
TUserAuthIndex rightsAreaOfKind(int kind)
{
    switch (kind) {
    case tmOrder:
    case tmDamaged:
        return UserCanKeyOrder;
    case tmIssue:
        return UserCanKeyIssue;
    case tmReturn:
        return UserCanKeyReturn;
    default:
        return UserCanKeyLost;
    }
}

// A status outside the word table gives an empty text instead of reading past its end.
std::string endpointWord(std::int32_t status)
{
    if (status < 0 || status >= static_cast<std::int32_t>(EndpointWords.size()))
        return {};
    return EndpointWords[static_cast<std::size_t>(status)];
}

// The whole text as a whole number, 0 when it is none.
std::int64_t panelWholeNumber(std::string_view text)
{
    return transfer::numberOrZero(trimBlanks(text));
}

// Sets the three fields together so that they cannot disagree. A read-only input stays enabled,
// and an earlier Invalid look is overwritten, so any such mark must be set after this call.
void setLook(TPanelInput& input, bool editable)
{
    input.Enabled = true;
    input.ReadOnly = !editable;
    input.Look = editable ? TInputLook::Editable : TInputLook::ReadOnly;
}

// The disabled state matters beyond the display: the change handlers still store a text in such an
// input but then return without judging it.
void clearInput(TPanelInput& input)
{
    input.Text.clear();
    input.Enabled = false;
    input.ReadOnly = true;
    input.Look = TInputLook::Cleared;
}

// The display text of a stepped date.
std::string panelDisplayDate(TPackedDate date)
{
    return gPackedDateToText ? gPackedDateToText(date) : packedDateToTextDMY(date);
}

} // namespace

std::string FrameTransferText(int n)
{
    return transfer::withBreaks(panelTexts().text(n));
}

std::string FrameTransferText1(int n, std::string_view param)
{
    return transfer::withBreaks(panelTexts().text1(n, param));
}

// The German wording is the key for the translation, which RetitleGroup does; a caller that shows
// the result directly shows German.
std::string TransferKindCaption(int kind)
{
    switch (kind) {
    case tmOrder:
        return "Nachlieferung";
    case tmIssue:
        return "Ausgabe";
    case tmReturn:
        // The literal is split because a hex escape takes in all hex digits that follow it, and
        // the c of the next part is one. The same holds for the other split texts here.
        return "R\xC3\xBC"
               "cknahme";
    case tmDamaged:
        return "Defekt";
    case tmLost:
        return "Verlust";
    case tmFound:
        return "Wiedergefunden";
    default:
        return {};
    }
}

std::string TransferHelpPage(int kind)
{
    switch (kind) {
    case tmOrder:
        return "order.html";
    case tmIssue:
        return "issue.html";
    case tmReturn:
        return "return.html";
    case tmDamaged:
        return "defect.html";
    case tmLost:
        return "lost.html";
    case tmFound:
        return "found.html";
    default:
        return "index.html";
    }
}

// 0 stands both for no selection and for a selected entry without a record, such as the
// supplier's, which carries id 0.
std::int64_t TPanelCombo::selectedId() const
{
    return Selected >= 0 && Selected < static_cast<int>(Entries.size()) ? Entries[static_cast<std::size_t>(Selected)].Id
                                                                        : 0;
}

// Takes the first entry with the id. On a miss the old selection and text stay as they were, so
// the caller has to act on false, as AdoptCurrentPersonAndUser does by filling the list anew.
bool TPanelCombo::selectId(std::int64_t id)
{
    for (std::size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Id == id) {
            Selected = static_cast<int>(i);
            Text = Entries[i].Text;
            return true;
        }
    return false;
}

// An empty order of kind tmNone exists from the start, so methods such as inputs can read Order
// before any handover was begun.
TTransferPanel::TTransferPanel() : Order(std::make_unique<TTransferOrder>())
{
    ResetPanel();
}

// Both the German word and the one of the current language count, in any ASCII case and with
// blanks around them.
bool TTransferPanel::isNowWord(std::string_view text) const
{
    text = trimBlanks(text);
    return equalsIgnoringAsciiCase(text, "jetzt") || equalsIgnoringAsciiCase(text, FrameTransferText(kTextNow));
}

// The kind of the order alone decides whether a handover is pending. StartTransfer sets it, and
// cancelling puts it back to tmNone. With show, the clerk is also taken to the page and told which
// handover is open.
bool TTransferPanel::IsTransferPending(bool show)
{
    if (!Order || Order->Kind == tmNone)
        return false;
    if (show) {
        showPage(pgTransfer);
        (void)showError(FrameTransferText1(kTextPending, trimBlanks(GroupCaption)));
    }
    return true;
}

// Kind 0 is stored without touching the caption; a caller that wants the neutral title calls
// RetitleGroup itself, as ResetPanel does.
void TTransferPanel::markKind(int kind)
{
    MarkedKind = kind;
    if (kind != 0)
        RetitleGroup();
}

// Without a marked kind the title is the general German word for a handover. The blanks at both
// ends belong to the caption, which is why IsTransferPending trims it before putting it into a
// sentence.
void TTransferPanel::RetitleGroup()
{
    const std::string german = MarkedKind != 0 ? TransferKindCaption(MarkedKind)
                                               : std::string("\xC3\x9C"
                                                             "bergabe");
    GroupCaption = " " + TranslateFromGerman(german).Text + " ";
}

// Runs after a change of language. What the clerk typed or chose has to survive, so only texts the
// panel itself supplied are written again.
void TTransferPanel::RetranslateTexts()
{
    RetitleGroup();
    if (!Order || Order->Kind == tmNone)
        return;
    // The date is replaced only while it still holds the word last shown for now. A typed date
    // differs from it and stays.
    if (!m_nowShown.empty() && equalsIgnoringAsciiCase(trimBlanks(TransferDateEd.Text), m_nowShown))
        TransferDateEd.Text = m_nowShown = FrameTransferText(kTextNow);
    // A list of one entry may be a bare endpoint word and is built again. A longer one came from
    // RecordChoiceList and is left alone, since a refill from the order would put the choice back
    // to the order's own endpoint.
    if (TransferOldOwnerEd.Entries.size() == 1)
        fillEndpointCombo(TransferOldOwnerEd, Order->Source);
    if (TransferNewOwnerEd.Entries.size() == 1)
        fillEndpointCombo(TransferNewOwnerEd, Order->Dest);
}

// Clears the inputs but neither Order nor Keys. A caller that gives up the handover must also set
// the kind to tmNone or replace the order; otherwise the next start is refused as pending.
void TTransferPanel::ResetPanel()
{
    EndPersonPickMode();
    GroupEnabled = false;
    for (TPanelInput* input :
         {&TransferKeyNameEd, &TransferKeyEmbossCombo, &TransferDateEd, &TransferLimitEd, &TransferUserEd,
          &TransferRemEd, &TransferOldQuantityEd, &TransferAdjustQuantityEd, &TransferNewQuantityEd})
        clearInput(*input);
    // clearInput knows only the text and state of an input. Entries and selection have to go as
    // well, or selectedId would still return the former record.
    for (TPanelCombo* combo : {&TransferOldOwnerEd, &TransferNewOwnerEd}) {
        clearInput(*combo);
        combo->Entries.clear();
        combo->Selected = -1;
    }
    TransferQuantitySignLabel.clear();
    MarkedKind = 0;
    RetitleGroup();
    GoOldOwnerEnabled = GoNewOwnerEnabled = false;
    DateUpDownEnabled = LimitUpDownEnabled = QuantityUpDownEnabled = false;
    CancelEnabled = ApplyEnabled = false;
    PrintCheck.Enabled = PrintCheck.Checked = false;
    BestandCheck.Enabled = BestandCheck.Checked = false;
    getSignatureCheck.Enabled = getSignatureCheck.Checked = false;
}

// Offers what can stand at one end of the handover and selects the endpoint's record where the
// list has it. Ends without a choice get a single entry with their word. The look is left alone,
// so marks are up to the caller.
void TTransferPanel::fillEndpointCombo(TPanelCombo& combo, const TTransferEndpoint& endpoint)
{
    combo.Entries.clear();
    combo.Selected = -1;
    combo.Text.clear();
    TMiniDB* db = database();
    // Cabinets are offered by their links to the key, so this works for exactly one key. With
    // several keys the id stays 0 and stock is shown as one word.
    const std::int64_t key = Keys.size() == 1 ? Keys.front() : 0;
    switch (endpoint.Status) {
    case kEndpointSupplier:
    case kEndpointLost:
    case kEndpointRetired:
    case kEndpointKeyRing:
        combo.Entries.push_back({endpointWord(endpoint.Status), endpoint.Id});
        combo.Selected = 0;
        break;
    case kEndpointStock:
    case kEndpointCabinet: {
        TItemList cabinets;
        if (db && key != 0)
            db->getLinks(recordId(key), kKindCabinet, cabinets);
        // A key linked to no cabinet has nothing to choose from: the plain word for stock stands
        // in, still carrying the endpoint's id.
        if (cabinets.count() == 0) {
            combo.Entries.push_back({endpointWord(endpoint.Status), endpoint.Id});
            combo.Selected = 0;
            break;
        }
        const auto list = RecordChoiceList(&cabinets, true, recordId(endpoint.Id));
        for (int i = 0; i < list->count(); ++i)
            combo.Entries.push_back({list->strings(i), list->objectInt(i)});
        // A known cabinet is selected by id. Without an id, a list of two entries settles on the
        // second; with three or more the selection stays at -1, and setInputStates marks a
        // destination in that state as invalid.
        if (endpoint.Id != 0)
            (void)combo.selectId(endpoint.Id);
        else if (combo.Entries.size() == 2)
            combo.Selected = 1;
        break;
    }
    case kEndpointPerson: {
        if (!db)
            break;
        const std::unique_ptr<TItemList> persons = db->newIdListOfClass(kKindPerson);
        const auto list = RecordChoiceList(persons.get(), true, recordId(endpoint.Id));
        for (int i = 0; i < list->count(); ++i)
            combo.Entries.push_back({list->strings(i), list->objectInt(i)});
        // When the person is not in the list, the first entry is selected. If that entry has id 0,
        // setInputStates marks the receiver as still to be chosen.
        if (!combo.selectId(endpoint.Id))
            combo.Selected = combo.Entries.empty() ? -1 : 0;
        break;
    }
    default:
        break;
    }
    if (combo.Selected >= 0)
        combo.Text = combo.Entries[static_cast<std::size_t>(combo.Selected)].Text;
}

// Reads the order and the filled choice lists, so it has to run after both fillEndpointCombo
// calls. The general looks come first and the invalid marks after them, since setLook would wipe
// the marks.
void TTransferPanel::setInputStates()
{
    const int kind = Order->Kind;
    GroupEnabled = true;
    setLook(TransferKeyNameEd, false);
    setLook(TransferUserEd, false);
    setLook(TransferOldQuantityEd, false);
    setLook(TransferNewQuantityEd, false);
    setLook(TransferNewOwnerEd, true);
    setLook(TransferDateEd, true);
    setLook(TransferRemEd, true);
    setLook(TransferAdjustQuantityEd, true);
    // An issue and a damage take pieces out of stock, so the clerk may still say which piece and
    // from where. For the other kinds marking and source are fixed by how the handover was
    // started.
    const bool markingEditable = kind == tmIssue || kind == tmDamaged;
    setLook(TransferKeyEmbossCombo, markingEditable);
    setLook(TransferOldOwnerEd, markingEditable);

    GoOldOwnerEnabled = false;
    GoNewOwnerEnabled = Order->Dest.Status == kEndpointPerson;
    if (GoNewOwnerEnabled && TransferNewOwnerEd.selectedId() == 0)
        TransferNewOwnerEd.Look = TInputLook::Invalid;
    // Several cabinets are offered and none is selected: the clerk has to pick where the piece
    // goes. A list of one entry needs no such choice.
    if (Order->Dest.isStockOrCabinet() && Order->Dest.Id == 0 && TransferNewOwnerEd.Entries.size() > 1 &&
        TransferNewOwnerEd.Selected < 0)
        TransferNewOwnerEd.Look = TInputLook::Invalid;

    // A deadline can be entered for an issue or a loss; for the other kinds the input and its
    // stepper are switched off.
    const bool withDeadline = kind == tmIssue || kind == tmLost;
    TransferLimitEd.Enabled = withDeadline;
    TransferLimitEd.ReadOnly = !withDeadline;
    TransferLimitEd.Look = withDeadline ? TInputLook::Editable : TInputLook::Greyed;
    LimitUpDownEnabled = withDeadline;

    DateUpDownEnabled = true;
    QuantityUpDownEnabled = true;
    CancelEnabled = ApplyEnabled = true;
}

// Needs the endpoints, the keys and the signature box to be set already. The ticks start from the
// choices kept in the session.
void TTransferPanel::setReceiptBoxes()
{
    const int kind = Order->Kind;
    const THandoverSession& session = handoverSession();
    const bool receiptPossible = kind >= tmIssue && kind <= tmLost && Order->Source.Status != kEndpointKeyRing &&
                                 Order->Dest.Status != kEndpointKeyRing && Keys.size() <= 1;
    PrintCheck.Enabled = receiptPossible;
    // A signature on the pad takes the place of the printed receipt, so a ticked signature box
    // keeps this one unticked.
    PrintCheck.Checked = receiptPossible && !getSignatureCheck.Checked && session.LastReceiptChoice;
    const bool overviewPossible = kind == tmIssue || kind == tmReturn || kind == tmLost;
    BestandCheck.Enabled = overviewPossible;
    // Several keys get no receipt, so a remembered receipt choice ticks the overview instead. With
    // three keys to issue, receipt remembered and overview not, PrintCheck ends off and
    // BestandCheck on.
    BestandCheck.Checked = (overviewPossible && session.LastOverviewChoice) ||
                           (Keys.size() > 1 && session.LastReceiptChoice && BestandCheck.Enabled);
}

// Works out the stock after the handover. With 5 in stock, an issue of 2 gives 2 * -1 + 5 = 3. An
// issue of 7 gives -2, and the invalid look set for it is what inputs later reports as
// NewStockNegative.
void TTransferPanel::updateNewStock()
{
    const std::int64_t old = panelWholeNumber(TransferOldQuantityEd.Text);
    if (Order->Source.isStockOrCabinet() || Order->Dest.isStockOrCabinet()) {
        const std::int64_t stock = typedQuantity() * Order->Sign + old;
        TransferNewQuantityEd.Text = std::to_string(stock);
        TransferNewQuantityEd.Look = stock < 0 ? TInputLook::Invalid : TInputLook::ReadOnly;
    } else {
        // Neither end is stock, as when a person loses a key: the count does not move and is
        // repeated.
        TransferNewQuantityEd.Text = TransferOldQuantityEd.Text;
        TransferNewQuantityEd.Look = TInputLook::ReadOnly;
    }
}

// Checks first, then builds the order, fills the inputs and shows the page. The kind is set after
// the checks, so a refusal leaves nothing pending. False means refused; true means the call was
// dealt with, which includes an issue dropped because of a double lock.
bool TTransferPanel::StartTransfer(int kind, std::int64_t holder, std::int64_t counterpart,
                                   const std::string& prevDateText, const std::string& prevDocNo,
                                   const std::string& marking, std::int32_t quantity,
                                   const std::vector<std::int64_t>* keys, const std::string& remark,
                                   const std::string& prevHoldingGuid)
{
    // Has to come before everything else, because the steps below replace the order and the keys
    // of a handover still open.
    if (IsTransferPending(true))
        return false;
    ShowAutoImportNotice();
    // The form starts from what another workstation saved meanwhile.
    ReloadDatabase();

    Order = std::make_unique<TTransferOrder>();
    Order->PrevDateText = prevDateText;
    Order->PrevDocNo = prevDocNo;
    Order->PrevHoldingGuid = prevHoldingGuid;
    Keys.clear();
    // A given list wins, even an empty one; otherwise the key currently shown is taken, if there
    // is one.
    if (keys)
        Keys = *keys;
    else if (const std::int32_t current = viewState().CurrentKeyId(); current != 0)
        Keys.push_back(current);

    if (kind >= tmOrder && kind <= tmFound) {
        // One key without the right is enough to refuse the whole handover, and so is a missing
        // rights object.
        const auto keyList = itemListOf(Keys);
        if (!gUserAuth || gUserAuth->RightDeniedForAny(rightsAreaOfKind(kind), keyList.get()))
            return false;
    }
    // Without a given holder the person shown on the persons page is proposed. Kinds whose
    // endpoints name no holder, order and damage, ignore it.
    if (holder == 0)
        if (IPageView* persons = PageFrame(pgPersons))
            holder = persons->currentId();
    // An empty selection ends the start; answering yes takes the clerk to the keys page to choose
    // one.
    if (Keys.empty()) {
        if (askErrorYesCancel(FrameTransferText(kTextNoKey)) == mrYes)
            showPage(pgKeys);
        return false;
    }
    // A key still being edited has input not yet finished, so the clerk is sent back to it instead
    // of starting a handover.
    if (viewState().KeyEditMode() != kKeyViewMode) {
        showPage(pgKeys);
        std::string text = CoreText(kCoreTextFinishKeyInput);
        lngReplacePlaceholder(text, "#13#", "\r");
        (void)showError(text);
        return false;
    }

    TMiniDB* db = database();
    // Taken right after the reload and before the inputs are filled, so that shownFiguresCurrent
    // later compares the file with what the clerk was shown.
    rememberShownKeys(keyFiguresNow());
    Order->Kind = kind;
    // A positive quantity comes from an existing holding and is both the proposal and the upper
    // limit: 3 gives 3 of at most 3. With 0 the proposal is 1 and the limit kDefaultMaxQuantity.
    Order->Quantity = quantity > 0 ? quantity : 1;
    Order->MaxQuantity = quantity > 0 ? quantity : kDefaultMaxQuantity;
    m_quantityOfHolding = quantity > 0;
    markKind(kind);
    // The record's class tells a key ring from a person. A missing holder counts as a person,
    // which leaves the receiver to be chosen in the list.
    const std::int32_t holderStatus =
        db && holder != 0 && db->getClass(recordId(holder)) == kKindKeyRing ? kEndpointKeyRing : kEndpointPerson;
    // The counterpart is the id on the stock side, the cabinet a piece leaves or comes back to; 0
    // leaves it open, and fillEndpointCombo then decides what is preselected.
    switch (kind) {
    case tmOrder:
        Order->Source = {kEndpointSupplier, 0};
        Order->Dest = {kEndpointStock, counterpart};
        break;
    case tmIssue:
        Order->Source = {kEndpointStock, counterpart};
        Order->Dest = {holderStatus, holder};
        // Ticked before setReceiptBoxes runs, which reads this box to decide about the receipt.
        if (SigPadEnabled) {
            getSignatureCheck = {true, true, true};
            PrintCheck.Checked = BestandCheck.Checked = false;
        }
        break;
    case tmReturn:
        Order->Source = {holderStatus, holder};
        Order->Dest = {kEndpointStock, counterpart};
        break;
    case tmDamaged:
        Order->Source = {kEndpointStock, counterpart};
        Order->Dest = {kEndpointRetired, 0};
        break;
    case tmLost:
        // A key ring loses its holding as itself, so that its own link to the key is kept in step.
        Order->Source = {holderStatus, holder};
        Order->Dest = {kEndpointLost, holder};
        break;
    case tmFound:
        Order->Source = {kEndpointLost, holder};
        Order->Dest = {kEndpointStock, counterpart};
        break;
    default:
        break;
    }
    Order->Sign = SignOfTransferKind(kind);
    TransferQuantitySignLabel = Order->Sign > 0 ? "+" : "-";
    // The endpoints and Keys must be complete by now, since the cabinets offered depend on the
    // single key.
    fillEndpointCombo(TransferOldOwnerEd, Order->Source);
    fillEndpointCombo(TransferNewOwnerEd, Order->Dest);

    // A receiver who would then hold two keys of one double lock: the keys among themselves and with the
    // receiver, and what the receiver already holds, keys and key rings alike.
    if (kind == tmIssue) {
        const auto keyList = itemListOf(Keys);
        std::int32_t lock = FindDoubleLockFor(*keyList, recordId(Order->Dest.Id));
        if (lock == 0 && Order->Dest.Id != 0)
            lock = DoubleLockOfItem(recordId(Order->Dest.Id), keyList.get());
        if (lock != 0) {
            ShowLinkedRecordsMsg(lock);
            // The kind was set already, so the order is replaced as well as the panel cleared;
            // otherwise the dropped issue would count as pending and block the next start.
            Order = std::make_unique<TTransferOrder>();
            ResetPanel();
            return true;
        }
    }

    setInputStates();
    if (Keys.size() == 1) {
        std::string name = db ? db->formatItem(recordId(Keys.front()), false, ' ') : std::string();
        // A formatted item may hold tabs between its parts, which a one-line field should show as
        // blanks.
        std::replace(name.begin(), name.end(), '\t', ' ');
        if (name.size() > kKeyNameLength)
            name.resize(kKeyNameLength);
        TransferKeyNameEd.Text = name;
        TransferOldQuantityEd.Text = db ? db->getField(recordId(Keys.front()), "cnt") : std::string();
    } else {
        // Several keys share no stock figure and no quantity input: the count of keys takes the
        // place of the name, the quantity is held at 1 and the stock stays empty. The disabled
        // quantity input also keeps updateNewStock from being called.
        TransferKeyNameEd.Text = std::to_string(Keys.size()) + " " + TextKeys().Text;
        Order->Quantity = 1;
        TransferAdjustQuantityEd.Enabled = false;
        TransferAdjustQuantityEd.Look = TInputLook::Greyed;
        QuantityUpDownEnabled = false;
        TransferOldQuantityEd.Text.clear();
    }
    TransferKeyEmbossCombo.Text = marking;
    TransferRemEd.Text = remark;
    TransferAdjustQuantityEd.Text = std::to_string(Order->Quantity);
    if (TransferAdjustQuantityEd.Enabled)
        updateNewStock();

    Order->Clerk = storeSession().LoggedInUserId;
    // The name the receipt prints for the clerk: the user's name on printouts, else the login name.
    TransferUserEd.Text = UserNice();
    // The word is kept in m_nowShown too, so that RetranslateTexts can tell it from a date the
    // clerk typed.
    TransferDateEd.Text = m_nowShown = FrameTransferText(kTextNow);
    DateUpDownVisible = true;
    // Comes after the switch above, since it depends on the endpoints and on the signature box.
    setReceiptBoxes();

    if (currentPage() != pgTransfer)
        showPage(pgTransfer);
    pumpMessages();
    HelpPage = TransferHelpPage(kind);
    ShowTransferHelp(HelpPage);
    ApplyEnabled = true;
    return true;
}

// Issue, damage and order can start from the key alone. Return, loss and found end or change a
// certain holding, which has to be picked from the key's list of holders, so for these the button
// only explains the way.
void TTransferPanel::KindButtonClick(int kind)
{
    switch (kind) {
    case tmIssue:
    case tmDamaged:
    case tmOrder:
        (void)StartTransfer(kind, 0, 0, {}, {}, {}, 0, nullptr, {}, {});
        break;
    case tmReturn:
    case tmLost:
    case tmFound:
        HelpPage = TransferHelpPage(kind);
        ShowTransferHelp(HelpPage);
        (void)showInfo(FrameTransferText1(kTextStartFromHolding, CoreWords[static_cast<std::size_t>(kind)]));
        break;
    default:
        break;
    }
}

void TTransferPanel::TransferCancelBtnClick()
{
    if (askYesNo(FrameTransferText(kTextCancelQuestion)) != mrYes)
        return;
    // ResetPanel leaves the order alone, so the kind is cleared separately; without that the
    // cancelled handover would stay pending.
    ResetPanel();
    Order->Kind = tmNone;
}

// Gathers the state of the panel for ApplyHandover without changing the order. The endpoint
// statuses come from the order and the ids from the lists, because selecting an entry does not
// write to the order.
THandoverInputs TTransferPanel::inputs() const
{
    THandoverInputs in;
    in.Keys = Keys;
    in.Source = {Order->Source.Status, TransferOldOwnerEd.selectedId()};
    in.Dest = {Order->Dest.Status, TransferNewOwnerEd.selectedId()};
    in.MarkingText = TransferKeyEmbossCombo.Text;
    in.RemarkText = TransferRemEd.Text;
    // The word for now in the user's language means now, as the German word does.
    in.DateText = isNowWord(TransferDateEd.Text) ? std::string("jetzt") : TransferDateEd.Text;
    in.DeadlineText = TransferLimitEd.Text;
    // Goes through typedQuantity so that an empty field is passed on as 1.
    in.QuantityText = std::to_string(typedQuantity());
    // The looks double as the result of the checks made while typing; no separate flags are kept.
    in.DateInvalid = TransferDateEd.Look == TInputLook::Invalid;
    in.DeadlineInvalid = TransferLimitEd.Look == TInputLook::Invalid;
    in.NewStockNegative = TransferNewQuantityEd.Look == TInputLook::Invalid;
    // The stock is handed over only for a single key with a figure shown, so that an unknown count
    // is not taken for 0.
    if (Keys.size() == 1 && !trimBlanks(TransferOldQuantityEd.Text).empty())
        in.ShownStock = panelWholeNumber(TransferOldQuantityEd.Text);
    in.ReceiptChecked = PrintCheck.Checked;
    in.OverviewChecked = BestandCheck.Checked;
    in.SignatureChecked = getSignatureCheck.Checked;
    return in;
}

// First makes sure the clerk is looking at current figures, then hands the inputs and a set of
// hooks to ApplyHandover. The hooks let the execution drive the wait panel, the reset and the
// redisplay at its own moments.
THandoverApplyResult TTransferPanel::TransferApplyBtnClick()
{
    if (!Order)
        return THandoverApplyResult::Nothing;
    // An empty order has no figures to compare and goes straight on.
    if (Order->Kind != tmNone && !Keys.empty() && !shownFiguresCurrent())
        return THandoverApplyResult::Refused;
    const THandoverInputs in = inputs();
    THandoverPageHooks hooks;
    hooks.RememberChoices = [this] {
        // The ticks are stored for the next handover and have to be read before ResetPanel unticks
        // the boxes. Apply is switched off so that a second click during the wait cannot start the
        // same handover again.
        THandoverSession& session = handoverSession();
        session.LastReceiptChoice = PrintCheck.Checked;
        session.LastOverviewChoice = BestandCheck.Checked;
        ApplyEnabled = false;
        (void)ShowPleaseWait();
    };
    hooks.Waiting = [] { return WaitPanel.get(); };
    // The history page would show a line list that the handover is about to outdate.
    hooks.BeforeKey = [order = Order.get()](std::int64_t key) {
        // The order is reached through a plain pointer, so Order must not be replaced while
        // ApplyHandover runs.
        history::ClearHistoryIfShowing(recordId(key), storeSession().LoggedInUserId);
        history::ClearHistoryIfShowing(recordId(order->Dest.Id), recordId(order->Source.Id));
    };
    // The wait belongs to the execution: once it is done the panel goes, before any receipt, warning or notice.
    hooks.ResetPanel = [this] {
        HidePleaseWait();
        ResetPanel();
        pumpMessages();
    };
    hooks.AfterApplied = [](std::int64_t singleKey) {
        // The redisplay below shows the keys page's key anew: a key it shows already is not read twice (its holder
        // grid may list thousands).
        if (IPageView* keysPage = PageFrame(pgKeys);
            keysPage && singleKey != 0 && !PageEditing(pgKeys) && viewState().CurrentKeyId() != recordId(singleKey))
            (void)keysPage->showItem(recordId(singleKey));
        RedisplayCurrentItems();
        if (!ReturnToPreviousPage(pgTransfer))
            showPage(pgKeys);
        pumpMessages();
        if (IPageView* limits = PageFrame(pgLimits))
            (void)limits->fillGrid();
    };
    // The question is about the key as read under the write access: from then on the panel shows that.
    hooks.ShowStock = [this](std::int64_t key, std::int64_t stock) {
        // One key was read anew, so the stored change counter no longer speaks for the whole map.
        // Dropping it makes the next shownFiguresCurrent compare the figures themselves.
        m_shownKeys[key] = keyFiguresOf(key);
        m_shownChange.reset();
        if (Keys.size() == 1 && Keys.front() == key)
            showStock(std::to_string(stock));
    };
    const THandoverApplyResult result = ApplyHandover(*Order, in, hooks);
    if (result != THandoverApplyResult::Nothing && result != THandoverApplyResult::Refused) {
        HidePleaseWait();
        ApplyEnabled = true;
    }
    return result;
}

// Compares the file with the panel and, on a difference, brings the panel up to date, tells the
// clerk and returns false. The new figures are remembered, so a second click on apply passes
// unless something changed again.
bool TTransferPanel::shownFiguresCurrent()
{
    ReloadDatabase();
    // Without a database there is nothing to compare; what follows is left to ApplyHandover.
    if (!database())
        return true;
    // A busy organisation saves all the time: only a change of what this panel shows may stop the clerk. Nothing read
    // or saved since the figures were taken leaves them the file's: the holdings of a key issued to everyone are not
    // read again for that.
    const bool fileAsShown = m_shownChange && *m_shownChange == database()->changeCounter();
    std::map<std::int64_t, TKeyFigures> keysNow = fileAsShown ? m_shownKeys : keyFiguresNow();
    const bool keysCurrent = keysNow == m_shownKeys;
    // Source and destination are checked apart from the keys, since a renamed person or cabinet
    // changes no key figure.
    const bool sourceCurrent = choiceCurrent(TransferOldOwnerEd, Order->Source.Status);
    const bool destCurrent = choiceCurrent(TransferNewOwnerEd, Order->Dest.Status);
    if (keysCurrent && sourceCurrent && destCurrent)
        return true;
    // Must precede the refresh below, which shows the clerk the figures stored here.
    rememberShownKeys(std::move(keysNow));
    if (!sourceCurrent)
        refreshChoice(TransferOldOwnerEd, Order->Source.Status);
    if (!destCurrent)
        refreshChoice(TransferNewOwnerEd, Order->Dest.Status);
    refreshHoldingQuantity();
    // showStock also calls Shown; with several keys there is no stock to show, so Shown is called
    // here directly.
    if (Keys.size() == 1)
        showStock(m_shownKeys[Keys.front()].Stock);
    else if (Shown)
        Shown();
    std::string text = lngNumberedText(kTextChangedElsewhere);
    lngReplacePlaceholder(text, "#13#", "\r");
    (void)showInfo(text);
    return false;
}

// The stock and the own count are kept as the texts the file holds, so a comparison needs no
// parsing. Without a database both are empty.
TTransferPanel::TKeyFigures TTransferPanel::keyFiguresOf(std::int64_t key)
{
    TMiniDB* db = database();
    return db ? TKeyFigures{db->getField(recordId(key), "cnt"), db->getField(recordId(key), "own")} : TKeyFigures{};
}

// Figures and change counter are stored together: the counter is what lets shownFiguresCurrent
// skip reading the figures again. Without a database it is empty and the shortcut is off.
void TTransferPanel::rememberShownKeys(std::map<std::int64_t, TKeyFigures> figures)
{
    m_shownKeys = std::move(figures);
    const TMiniDB* db = database();
    m_shownChange = db ? std::optional<std::int32_t>(db->changeCounter()) : std::nullopt;
}

// A key listed twice gives one entry, since the map is filled by key.
std::map<std::int64_t, TTransferPanel::TKeyFigures> TTransferPanel::keyFiguresNow() const
{
    std::map<std::int64_t, TKeyFigures> figures;
    for (std::int64_t key : Keys)
        figures[key] = keyFiguresOf(key);
    return figures;
}

// Tells whether the chosen entry still reads as the file would show it now. No choice, or an entry
// without a record, has nothing that could be out of date.
bool TTransferPanel::choiceCurrent(const TPanelCombo& combo, std::int32_t status)
{
    const std::int64_t id = combo.selectedId();
    if (id == 0)
        return true;
    // A person is offered under the name the file gives now: the one entry is looked at, not all persons again.
    if (status == kEndpointPerson) {
        TMiniDB* db = database();
        // A non-zero id means that Selected lies within the entries, so the index needs no further
        // test here or below.
        return !db || db->getDisplayName(recordId(id)) == combo.Entries[static_cast<std::size_t>(combo.Selected)].Text;
    }
    // The other lists are short enough to build anew in a scratch combo, by the same rules that
    // filled the shown one.
    TPanelCombo now;
    fillEndpointCombo(now, {status, id});
    // A record no longer offered is for the apply's own checks to name (a person deleted meanwhile).
    const auto entry = std::find_if(now.Entries.begin(), now.Entries.end(),
                                    [id](const TPanelChoice& choice) { return choice.Id == id; });
    return entry == now.Entries.end() || entry->Text == combo.Entries[static_cast<std::size_t>(combo.Selected)].Text;
}

// Hands the current choice back as the endpoint so that the refilled list selects it again. If the
// record is no longer in it, a person list falls to its first entry and a cabinet list to no
// selection.
void TTransferPanel::refreshChoice(TPanelCombo& combo, std::int32_t status)
{
    const TInputLook look = combo.Look;
    fillEndpointCombo(combo, {status, combo.selectedId()});
    combo.Look = look;
}

// Follows a holding that another workstation changed while the panel was open. It applies to a
// single key whose order names the earlier holding, for a return, a loss or a found key.
void TTransferPanel::refreshHoldingQuantity()
{
    const int kind = Order->Kind;
    if (Keys.size() != 1 || Order->PrevHoldingGuid.empty() || (kind != tmReturn && kind != tmLost && kind != tmFound))
        return;
    const auto holdings = LoadHoldersOf(Keys.front(), 0, true);
    const TOwnerInfo* holding = holdings->findByGuid(Order->PrevHoldingGuid);
    // A holding gone meanwhile is refused by the execution, which says so.
    const std::int64_t quantity = holding ? panelWholeNumber(holding->quantity) : 0;
    // A quantity that is missing, unreadable or too large for the order's 32-bit field leaves the
    // old limit standing.
    if (quantity < 1 || quantity > std::numeric_limits<std::int32_t>::max())
        return;
    Order->MaxQuantity = static_cast<std::int32_t>(quantity);
    m_quantityOfHolding = true;
    // A holding that lost pieces elsewhere holds the quantity to what it has; the clerk is told of the change.
    if (panelWholeNumber(TransferAdjustQuantityEd.Text) > quantity)
        TransferAdjustQuantityEd.Text = std::to_string(quantity);
    // Running the text through the change handler applies the new limit and works out the new
    // stock. If the holding fell from 5 to 3, a typed 4 has become 3 by now; if it grew, the typed
    // number stays.
    TransferAdjustQuantityEdChange(TransferAdjustQuantityEd.Text);
}

// The new stock is worked out only where a quantity can be entered, that is for a single key.
// Shown is optional and tells the page to display the changed inputs.
void TTransferPanel::showStock(const std::string& stock)
{
    TransferOldQuantityEd.Text = stock;
    if (TransferAdjustQuantityEd.Enabled)
        updateNewStock();
    if (Shown)
        Shown();
}

void TTransferPanel::TransferDateEdChange(const std::string& text)
{
    TransferDateEd.Text = text;
    // The stepper writes back a date without a time, so it is hidden once the text is long enough
    // to carry one: dd.mm.yyyy has 10 characters, and with hh:nn it has 16.
    DateUpDownVisible = text.size() <= 11;
    // A text set while the input is locked or the panel idle is kept but not judged, so its look
    // stays as it is.
    if (!TransferDateEd.Enabled || TransferDateEd.ReadOnly || !GroupEnabled)
        return;
    const std::string_view trimmed = trimBlanks(text);
    TPackedDate date = 0;
    std::string dateTime;
    // An empty date and the word for now are accepted beside a readable date. The look set from
    // this is what inputs passes on as DateInvalid.
    const bool ok = trimmed.empty() || isNowWord(trimmed) || ParseDateTimeText(trimmed, date, dateTime);
    TransferDateEd.Look = ok ? TInputLook::Editable : TInputLook::Invalid;
}

// Rewrites the text on leaving the field and sends it through the change handler, so that look and
// stepper fit the new form.
void TTransferPanel::TransferDateEdExit()
{
    TransferDateEdChange(NormalizeDateTimeText(trimBlanks(TransferDateEd.Text)));
}

void TTransferPanel::TransferDateUpDownClick(bool up)
{
    TPackedDate date = DateOfDateText(TransferDateEd.Text);
    // A text that gives no date turns into today without a step; the next click moves from there.
    if (date == 0)
        date = todayPacked();
    else
        date = up ? nextDayPacked(date) : previousDayPacked(date);
    TransferDateEdChange(panelDisplayDate(date));
}

void TTransferPanel::TransferLimitEdChange(const std::string& text)
{
    TransferLimitEd.Text = text;
    if (!TransferLimitEd.Enabled || TransferLimitEd.ReadOnly || !GroupEnabled)
        return;
    const std::string_view trimmed = trimBlanks(text);
    // An empty text means no deadline. A day its month does not have, such as 30.02., is marked
    // invalid.
    const bool ok = trimmed.empty() || ExistingDateOfText(trimmed) != 0;
    TransferLimitEd.Look = ok ? TInputLook::Editable : TInputLook::Invalid;
}

void TTransferPanel::TransferLimitEdExit()
{
    std::string text = NormalizeDateTimeText(trimBlanks(TransferLimitEd.Text));
    // A deadline is a day without a time: 16 characters are a date of 10, a separator and hh:nn,
    // and the last 6 are cut off.
    if (text.size() == 16)
        text.resize(10);
    TransferLimitEdChange(text);
}

void TTransferPanel::TransferLimitUpDownClick(bool up)
{
    TPackedDate date = DateOfDateText(TransferLimitEd.Text);
    // Unlike the handover date, an empty deadline starts from today and still takes the step: on
    // the 10th, one click up gives the 11th.
    if (date == 0)
        date = todayPacked();
    date = up ? nextDayPacked(date) : previousDayPacked(date);
    TransferLimitEdChange(panelDisplayDate(date));
}

void TTransferPanel::TransferAdjustQuantityEdChange(const std::string& text)
{
    TransferAdjustQuantityEd.Text = text;
    if (!TransferAdjustQuantityEd.Enabled || !GroupEnabled)
        return;
    // The field refuses at the keystroke what lies outside 1 to the maximum, saying so: the text stands as typed.
    // A text that comes another way (no figure, or outside) is brought within.
    if (Order->MaxQuantity > 0 && !trimBlanks(text).empty()) {
        // With a limit of 3, a 5 becomes 3, and a text without a number reads as 0 and becomes 1.
        // An empty text is left alone so that the clerk can clear the field and type anew.
        const std::int64_t q = panelWholeNumber(text);
        if (q < 1)
            TransferAdjustQuantityEd.Text = "1";
        else if (q > Order->MaxQuantity)
            TransferAdjustQuantityEd.Text = std::to_string(Order->MaxQuantity);
    }
    updateNewStock();
}

// A field left empty gets the 1 that typedQuantity already assumed for it.
void TTransferPanel::TransferAdjustQuantityEdExit()
{
    if (TransferAdjustQuantityEd.Enabled && GroupEnabled && trimBlanks(TransferAdjustQuantityEd.Text).empty())
        TransferAdjustQuantityEdChange("1");
}

void TTransferPanel::TransferQuantityUpDownClick(bool up)
{
    if (!QuantityUpDownEnabled)
        return;
    std::int64_t q = typedQuantity() + (up ? 1 : -1);
    // The upper bound is raised to at least 1, because std::clamp is undefined when its upper
    // bound lies below its lower one, as a limit of 0 would make it.
    q = std::clamp<std::int64_t>(q, 1, std::max<std::int32_t>(1, Order->MaxQuantity));
    TransferAdjustQuantityEdChange(std::to_string(q));
}

// A missing order or a limit that is not positive falls back to the general maximum.
std::int32_t TTransferPanel::quantityMost() const
{
    return Order && Order->MaxQuantity > 0 ? Order->MaxQuantity : kDefaultMaxQuantity;
}

// The wording depends on where the limit comes from: the quantity of the holding or the general
// maximum per handover. The number goes in after the translation, since the text is looked up with
// its %1.
std::string TTransferPanel::quantityLimitReason() const
{
    std::string reason =
        lngTranslated(m_quantityOfHolding ? "höchstens %1 sind ausgegeben" : "höchstens %1 je Übergabe");
    lngReplacePlaceholder(reason, "%1", std::to_string(quantityMost()));
    return reason;
}

// Empty counts as 1, whereas a text that is no number gives 0.
std::int64_t TTransferPanel::typedQuantity() const
{
    return trimBlanks(TransferAdjustQuantityEd.Text).empty() ? 1 : panelWholeNumber(TransferAdjustQuantityEd.Text);
}

// Changes the list alone; the order's receiver stays, and inputs reads the id from here. The
// invalid mark goes once an entry with a real record is chosen, so picking an entry with id 0
// keeps it.
void TTransferPanel::TransferNewOwnerEdSelect(int index)
{
    if (index < 0 || index >= static_cast<int>(TransferNewOwnerEd.Entries.size()))
        return;
    TransferNewOwnerEd.Selected = index;
    TransferNewOwnerEd.Text = TransferNewOwnerEd.Entries[static_cast<std::size_t>(index)].Text;
    if (TransferNewOwnerEd.Look == TInputLook::Invalid && TransferNewOwnerEd.selectedId() != 0)
        TransferNewOwnerEd.Look = TInputLook::Editable;
}

// No mark needs lifting here, since setInputStates puts the invalid look on the receiver's list
// alone.
void TTransferPanel::TransferOldOwnerEdSelect(int index)
{
    if (index < 0 || index >= static_cast<int>(TransferOldOwnerEd.Entries.size()))
        return;
    TransferOldOwnerEd.Selected = index;
    TransferOldOwnerEd.Text = TransferOldOwnerEd.Entries[static_cast<std::size_t>(index)].Text;
}

// Opens the persons page in pick mode. The choice comes back through AdoptCurrentPersonAndUser,
// which does nothing unless that mode is on.
void TTransferPanel::TransferGoNewOwnerBtnClick()
{
    if (const auto& create = pageCallbacks().createPageFrame)
        create(pgPersons);
    viewState().setPersonPickMode(true);
    showPage(pgPersons);
}

void TTransferPanel::AdoptCurrentPersonAndUser()
{
    if (!Order || Order->Kind == tmNone || !viewState().PersonPickMode())
        return;
    IPageView* persons = PageFrame(pgPersons);
    const std::int32_t person = persons ? persons->currentId() : 0;
    // With no person shown the pick mode stays on, so the clerk can still choose one.
    if (person == 0)
        return;
    EndPersonPickMode();
    // Written before the list is searched, because a refill takes the person from the order's
    // receiver.
    Order->Dest.Id = person;
    // A person created during the pick is not in the old list yet, so the list is read again and
    // the selection tried once more.
    if (!TransferNewOwnerEd.selectId(person)) {
        fillEndpointCombo(TransferNewOwnerEd, Order->Dest);
        (void)TransferNewOwnerEd.selectId(person);
    }
    if (TransferNewOwnerEd.Look == TInputLook::Invalid)
        TransferNewOwnerEd.Look = TInputLook::Editable;
}

// Applies while the receiver's list is in use and offers persons; key ring, stock and other
// receivers are left alone.
void TTransferPanel::RefreshNewOwnerCombo()
{
    if (!TransferNewOwnerEd.Enabled || Order->Dest.Status != kEndpointPerson)
        return;
    refreshChoice(TransferNewOwnerEd, kEndpointPerson);
}
