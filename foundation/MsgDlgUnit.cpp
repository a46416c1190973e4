/*
 * Builds message, question, input and task boxes as TDialogRequest values and turns their answers
 * into results for the caller. The requests go through showDialogRequest, which hands them to the
 * installed host and, inside a long loop, turns a Cancel into the end of the loop or of its
 * notices. While a TNobodyAnswers scope lives, texts are logged instead of shown. Outcomes get
 * special care: tellOutcome and the chain of TAccountIfCutOff scopes keep what the work achieved
 * when the program ends with a box unread. Host, owner window, scopes and logs are unit-wide state
 * that nested scopes save and restore.
 */
#include "foundation/MsgDlgUnit.h"

#include "foundation/HeldLocks.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/StatusMsgList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// This unit's German texts; the table's entry 0 is its section name in the language files.
TLngUnitTexts& texts()
{
    static TLngUnitTexts table("MsgDlgUnit", {{1, "Informationen"},
                                              {2, "Fehler"},
                                              {3, "Bestätigung"},
                                              {4, "Warnung"},
                                              {5, "Ja"},
                                              {6, "Nein"},
                                              {7, "OK"},
                                              {8, "Abbrechen"},
                                              {9, "Eingabe"},
                                              {10, "Diese Meldung nicht mehr anzeigen"},
                                              {11, "Erneut versuchen"},
                                              {12, "Nach %1 von %2 Meldungen abgebrochen: die übrigen werden "
                                                   "nicht angezeigt."}});
    return table;
}

// Entry numbers in the table of texts(); renumbering an entry there must be followed here.
constexpr int kTextYes = 5;
constexpr int kTextNo = 6;
constexpr int kTextOk = 7;
constexpr int kTextCancel = 8;
constexpr int kTextInput = 9;
constexpr int kTextDontShowAgain = 10;
constexpr int kTextTryAgain = 11;

// Borrowed: the host must stay alive until it is replaced or cleared. With null, texts go to the
// standard error stream and the answer is a default one.
IDialogHost* gHost = nullptr;
QWidget* gOwner = nullptr; // TScopedDialogOwner's window
int gNobodyAnswers = 0;    // living TNobodyAnswers scopes
TNobodyAnswers::TLog gUnansweredLog;
TNobodyAnswers::TKeep gKeptOutcomes;
TAccountIfCutOff* gCutOff = nullptr; // the innermost living scope

// The toolkit's own English caption of a box kind.
std::string_view kindCaption(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::Warning:
        return "Warning";
    case TMsgDlgType::Error:
        return "Error";
    case TMsgDlgType::Information:
        return "Information";
    case TMsgDlgType::Confirmation:
        return "Confirm";
    }
    return "";
}

// Counts the bytes that do not continue a UTF-8 character (bit pattern 10xxxxxx): "Bestätigung"
// has 12 bytes but 11 characters.
std::size_t characterCount(std::string_view utf8)
{
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Buttons appear in the order of the table below, whatever the order in which the caller combined
// the flags.
TDialogRequest messageRequest(std::string_view text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    TDialogRequest request;
    request.kind = kind;
    request.caption = std::string(kindCaption(kind));
    request.text = std::string(text);
    // The toolkit's order and English captions; translateDialogButtons replaces the common ones.
    static constexpr std::array<std::pair<TMsgDlgBtn, std::pair<int, std::string_view>>, 5> kButtons = {{
        {mbYes, {mrYes, "Yes"}},
        {mbNo, {mrNo, "No"}},
        {mbOK, {mrOk, "OK"}},
        {mbCancel, {mrCancel, "Cancel"}},
        {mbRetry, {mrRetry, "Retry"}},
    }};
    for (const auto& [flag, button] : kButtons)
        if (buttons & flag)
            request.buttons.push_back({button.first, std::string(button.second), 0});
    return request;
}

TDialogAnswer shown(const TDialogRequest& request)
{
    // Tested before the host, so that no box opens while nobody can answer; the default answer is
    // returned at once.
    if (gNobodyAnswers > 0) {
        logUnanswered("MsgDlg.NobodyAnswers()", request.text);
        return {};
    }
    // The scoped owner only fills a gap: a request that names its own window keeps it. The request
    // is const, hence the copy.
    if (gHost && gOwner && !request.owner) {
        TDialogRequest owned = request;
        owned.owner = gOwner;
        return gHost->execute(owned);
    }
    if (gHost)
        return gHost->execute(request);
    // The scripted host makes the same check, so running without a host obeys the same rule.
    checkModalBoxMayOpen(request.text);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return {};
}

} // namespace

// Every box goes through here: inside a long loop, a box left by Cancel (or closed, where it offers Cancel) stops the
// loop, so that no loop can ask its question again row after row. A box that only informs answers Cancel when the
// user leaves it by Escape or its close button inside a loop (the dialog host sees to it): that ends the loop's
// notices, not its work, and the box answers its one button as the work expects.
TDialogAnswer showDialogRequest(const TDialogRequest& request)
{
    // Unread while it stands: an end that unwinds nothing (the display's death) keeps it as a signal's end would.
    std::optional<TAccountIfCutOff> unread;
    // The account refers to the request instead of copying it, which holds because the scope ends
    // before this function returns.
    if (!request.keptIfCutOff.empty())
        unread.emplace([&request] { return request.keptIfCutOff; }, request.kind);
    TDialogAnswer answer = shown(request);
    // The box has been answered, so its account must be off the chain before the loop is stopped
    // or the caller goes on.
    unread.reset();
    if (!loopRunning())
        return answer;
    const bool offersCancel = std::any_of(request.buttons.begin(), request.buttons.end(),
                                          [](const TDialogButton& b) { return b.modalResult == mrCancel; });
    // Exactly one button, and not Cancel. A box whose single button is Cancel counts as a
    // question.
    const bool onlyInforms = request.buttons.size() == 1 && !offersCancel;
    if (onlyInforms || noticeOnly())
        countNoticeShown();
    // The caller of an OK box gets mrOk here although the user left by Escape, so its work goes on
    // as if the notice had been read.
    if (onlyInforms && answer.modalResult == mrCancel) {
        leaveRunningNotices();
        answer.modalResult = request.buttons.front().modalResult;
    } else if (noticeOnly()) {
        // Here the box offers a real choice, so the answer stays mrCancel for the caller; only the
        // remaining notices are dropped and the loop runs on.
        if (answer.modalResult == mrCancel)
            leaveRunningNotices();
    } else if (answer.modalResult == mrCancel || (answer.modalResult == mrNone && offersCancel)) {
        (void)stopRunningLoops();
    }
    return answer;
}

namespace
{

TDialogAnswer execute(const TDialogRequest& request)
{
    return showDialogRequest(request);
}

// Room below the prompt for a control placed on the box: padded to 40 characters, then three line breaks.
std::string paddedPrompt(std::string_view prompt)
{
    std::string text(prompt);
    // Counted in characters, so that umlauts do not shorten the padding: "Name" gets 36 blanks. A
    // prompt of 40 or more gets only the line breaks.
    const std::size_t length = characterCount(prompt);
    if (length < 40)
        text.append(40 - length, ' ');
    text += "\r\r\r";
    return text;
}

// Turns the button into the place of its caption, 1 to 3. Cancel, a closed box and an unanswered
// one all give 0, so callers cannot tell them apart.
int customResult(int modalResult)
{
    switch (modalResult) {
    case mrYes:
        return 1;
    case mrNo:
        return 2;
    case mrRetry:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// The outer scope's functions are moved into the members before the new ones are set, and the
// destructor moves them back. Scopes must therefore end in the reverse order of their start. An
// inner scope without functions silences the outer scope's functions while it lives.
TNobodyAnswers::TNobodyAnswers(TLog alsoLog, TKeep keepOutcome)
    : m_previousLog(std::move(gUnansweredLog)), m_previousKeep(std::move(gKeptOutcomes))
{
    gUnansweredLog = std::move(alsoLog);
    gKeptOutcomes = std::move(keepOutcome);
    ++gNobodyAnswers;
}

TNobodyAnswers::~TNobodyAnswers()
{
    --gNobodyAnswers;
    gUnansweredLog = std::move(m_previousLog);
    gKeptOutcomes = std::move(m_previousKeep);
}

// Reports what a piece of work achieved. When the system is ending the program, the outcome is
// kept and logged; otherwise it is shown in an OK box that carries it along in case the box is cut
// off.
void tellOutcome(TMsgDlgType kind, std::string_view text, const TToldText& keptAs)
{
    if (ProgramEndedBySystem()) {
        // Without a text of its own for keeping, the shown text is kept as it stands.
        const TToldText told = keptAs.empty() ? TToldText::asItStands(std::string(text)) : keptAs;
        gKeptOutcomes(told);
        // Logged as it is kept, with what it is about; the box nobody reads is not asked for.
        logUnanswered("tellOutcome()", told.shownOnOneLine());
        return;
    }
    TDialogRequest request = messageRequest(text, kind, mbOK);
    translateDialogButtons(request);
    request.keptIfCutOff = keptAs.empty() ? TToldText::asItStands(std::string(text)) : keptAs;
    (void)execute(request);
}

void tellOutcome(TMsgDlgType kind, const TToldText& outcome)
{
    tellOutcome(kind, outcome.shown(), outcome);
}

// Puts the scope at the head of a chain linked through m_outer. The account is a function, so it
// is worked out when the end comes and can tell how far the work had got by then.
TAccountIfCutOff::TAccountIfCutOff(std::function<TToldText()> account, TMsgDlgType kind)
    : m_outer(gCutOff), m_account(std::move(account)), m_kind(kind)
{
    gCutOff = this;
}

TAccountIfCutOff::~TAccountIfCutOff()
{
    // Correct only when scopes end innermost first, as local objects do.
    gCutOff = m_outer;
}

// Tells one account for all the living scopes. The chain runs from the innermost outwards and is
// walked in reverse, so the outermost scope with something to say speaks for the work inside it:
// if the outer account is empty, the inner one is told, otherwise the inner one is left out.
void tellAccountsCutOff()
{
    std::vector<TAccountIfCutOff*> scopes;
    for (TAccountIfCutOff* scope = gCutOff; scope; scope = scope->m_outer)
        scopes.push_back(scope);
    // Forgotten first: the account's box must not find them again, nor a second end.
    gCutOff = nullptr;
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        // A scope may hold no function at all; calling an empty std::function would throw.
        const TToldText account = (*it)->m_account ? (*it)->m_account() : TToldText();
        if (!account.empty()) {
            tellOutcome((*it)->m_kind, account);
            return;
        }
    }
}

bool NobodyAnswers()
{
    return gNobodyAnswers > 0;
}

bool ProgramEndedBySystem()
{
    // Needs the keep function as well as the scope: a scope that only logs does not count as the
    // system ending the program. tellOutcome relies on this when it calls gKeptOutcomes untested.
    return gNobodyAnswers > 0 && gKeptOutcomes;
}

void logUnanswered(std::string_view routine, std::string_view text)
{
    std::string line(text);
    // The carriage returns that break lines in a box become blanks, so the status log gets one
    // line. The scope's own log receives the text unchanged.
    std::replace(line.begin(), line.end(), '\r', ' ');
    logStatus(3, Status::Error, routine, line);
    if (gUnansweredLog)
        gUnansweredLog(text);
}

void setDialogHost(IDialogHost* host)
{
    gHost = host;
}

IDialogHost* dialogHost()
{
    return gHost;
}

// Saves the previous owner for the destructor, so nested scopes must end innermost first. The
// window is borrowed and must outlive the scope.
TScopedDialogOwner::TScopedDialogOwner(QWidget* owner) : m_previous(gOwner)
{
    gOwner = owner;
}

TScopedDialogOwner::~TScopedDialogOwner()
{
    gOwner = m_previous;
}

// Records every request that passes the check and hands out the prepared answers first to last.
// When they run out, the default answer is returned instead of waiting for a user.
TDialogAnswer TScriptedDialogHost::execute(const TDialogRequest& request)
{
    checkModalBoxMayOpen(request.text);
    m_requests.push_back(request);
    if (m_answers.empty())
        return {};
    TDialogAnswer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

std::string msgDlgText(int n)
{
    return texts().text(n);
}

void tellBoxesLeft(std::size_t shown, std::size_t total)
{
    // With 5 shown of 12 the note begins "Nach 5 von 12 Meldungen abgebrochen".
    std::string text = texts().text(12);
    lngReplacePlaceholder(text, "%2", std::to_string(total));
    lngReplacePlaceholder(text, "%1", std::to_string(shown));
    // Left unread, the boxes no longer tell what the work did: its own account of it follows.
    if (const std::string outcome = runningLoopOutcome(); !outcome.empty())
        text += "\r" + outcome;
    sayLeftNoteOnce(text, [](const std::string& note) { (void)showInfo(note); });
}

// Call once for each request: the caption is looked up as an English text, so a second pass would
// look up a translated word. Buttons other than OK, Cancel, Yes and No keep their captions.
void translateDialogButtons(TDialogRequest& request)
{
    request.caption = lngTranslated(request.caption, lngEnglish);
    for (TDialogButton& button : request.buttons) {
        int textNumber = 0;
        switch (button.modalResult) {
        case mrOk:
            textNumber = kTextOk;
            break;
        case mrCancel:
            textNumber = kTextCancel;
            break;
        case mrYes:
            textNumber = kTextYes;
            break;
        case mrNo:
            textNumber = kTextNo;
            break;
        default:
            continue;
        }
        std::string caption = msgDlgText(textNumber);
        // A language without this text leaves the toolkit's English caption on the button.
        if (caption.empty())
            continue;
        // Each character beyond eight adds 20: "Abbrechen" has nine and gets 20, "Ja" gets
        // nothing.
        const std::size_t length = characterCount(caption);
        if (length > 8)
            button.extraWidth = 20 * static_cast<int>(length - 8);
        button.caption = std::move(caption);
    }
}

int msgDlg(std::string_view text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    TDialogRequest request = messageRequest(text, kind, buttons);
    translateDialogButtons(request);
    return execute(request).modalResult;
}

bool askTryAgain(std::string_view text)
{
    TDialogRequest request = messageRequest(text, TMsgDlgType::Warning, mbCancel);
    translateDialogButtons(request);
    // Inserted by hand so that it stands before Cancel, since the table in messageRequest would
    // place Retry after it. translateDialogButtons has no text for Retry, so the caption is set
    // here.
    request.buttons.insert(request.buttons.begin(), {mrRetry, msgDlgText(kTextTryAgain), 0});
    return execute(request).modalResult == mrRetry;
}

int showInfo(std::string_view text)
{
    return msgDlg(text, TMsgDlgType::Information, mbOK);
}

int showWarning(std::string_view text)
{
    return msgDlg(text, TMsgDlgType::Warning, mbOK);
}

int showError(std::string_view text)
{
    return msgDlg(text, TMsgDlgType::Error, mbOK);
}

int askYesNo(std::string_view text)
{
    return msgDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo);
}

int askYesCancel(std::string_view text)
{
    return msgDlg(text, TMsgDlgType::Confirmation, mbYes | mbCancel);
}

int askOkCancel(std::string_view text)
{
    return msgDlg(text, TMsgDlgType::Confirmation, mbOK | mbCancel);
}

int askErrorYesCancel(std::string_view text)
{
    return msgDlg(text, TMsgDlgType::Error, mbYes | mbCancel);
}

// The numbered texts keep their "#13#" markers here, as they stand in the language files.
int showInfoNumbered(int n)
{
    return showInfo(lngNumberedText(n));
}

int showErrorNumbered(int n)
{
    return showError(lngNumberedText(n));
}

int showFileNotFound(std::string_view fileName)
{
    return showError(lngTranslated("Datei nicht gefunden:", lngGerman) + "\r" + std::string(fileName));
}

// Shows up to three buttons with the caller's captions and returns the place of the one chosen, or
// 0. The captions travel on Yes, No and Retry, so an empty caption leaves its button out without
// shifting the numbers: with captions 1 and 3 given, the second button shown still answers 3 when
// there is no Cancel.
int askCustom3(std::string_view text, std::string_view caption1, std::string_view caption2, std::string_view caption3,
               bool withCancel)
{
    TMsgDlgButtons buttons = 0;
    if (!caption1.empty())
        buttons |= mbYes;
    if (!caption2.empty())
        buttons |= mbNo;
    if (!caption3.empty())
        buttons |= mbRetry;
    if (withCancel)
        buttons |= mbCancel;
    // With nothing to choose, no box is shown and the result equals a Cancel.
    if (buttons == 0)
        return 0;
    TDialogRequest request = messageRequest(text, TMsgDlgType::Confirmation, buttons);
    request.caption = lngTranslated(request.caption, lngEnglish);
    // Captions are assigned by result, not by position, because Cancel stands before Retry in this
    // list.
    for (TDialogButton& button : request.buttons) {
        if (button.modalResult == mrCancel)
            button.caption = lngTranslated("Abbruch", lngGerman);
        else if (button.modalResult == mrRetry)
            button.caption = std::string(caption3);
        else if (button.modalResult == mrYes)
            button.caption = std::string(caption1);
        else if (button.modalResult == mrNo)
            button.caption = std::string(caption2);
    }
    return customResult(execute(request).modalResult);
}

// Numbers its answers as askCustom3 does, but builds the request itself, so Cancel comes last, and
// it does not refuse a call without buttons.
int taskDialog3(QWidget* owner, std::string_view text, std::string_view caption1, std::string_view caption2,
                std::string_view caption3, bool withCancel)
{
    TDialogRequest request;
    request.style = TDialogStyle::TaskDialog;
    request.kind = TMsgDlgType::Information;
    request.showIcon = false;
    request.owner = owner;
    // Translated as the message boxes' captions are, so that a question reads in the language shown.
    request.caption = lngTranslated(withCancel || !caption2.empty() ? " Confirm" : " Info", lngEnglish);
    request.text = std::string(text);
    if (!caption1.empty())
        request.buttons.push_back({mrYes, std::string(caption1), 0});
    if (!caption2.empty())
        request.buttons.push_back({mrNo, std::string(caption2), 0});
    if (!caption3.empty())
        request.buttons.push_back({mrRetry, std::string(caption3), 0});
    // The system's own Cancel speaks the user's language; the toolkit's would stay English.
    if (withCancel)
        request.buttons.push_back({mrCancel, msgDlgText(kTextCancel), 0});
    return customResult(execute(request).modalResult);
}

void taskInfo(QWidget* owner, std::string_view text)
{
    taskDialog3(owner, text, lngTranslated("Ok", lngEnglish), "", "", false);
}

void taskInfoNumbered(QWidget* owner, int n)
{
    taskInfo(owner, lngNumberedText(n));
}

// True when the box was left with OK. The value changes only then and only when editable, so after
// Cancel the caller still has its old text.
bool inputDialog(std::string_view prompt, std::string& value, bool editable)
{
    TDialogRequest request =
        messageRequest(paddedPrompt(prompt), TMsgDlgType::Information, editable ? (mbOK | mbCancel) : mbOK);
    translateDialogButtons(request);
    // Set after the button translation, which would otherwise translate the already translated word again.
    if (editable)
        request.caption = msgDlgText(kTextInput);
    request.hasEdit = true;
    request.editReadOnly = !editable;
    request.editValue = value;
    const TDialogAnswer answer = execute(request);
    if (answer.modalResult != mrOk)
        return false;
    if (editable)
        value = answer.editValue;
    return true;
}

void showCopyableText(std::string_view prompt, std::string_view text)
{
    // inputDialog takes a changeable string, but in read-only mode it leaves it as it is, so the
    // copy just serves the signature.
    std::string copy(text);
    (void)inputDialog(prompt, copy, false);
}

bool showInfoWithDontShowAgain(std::string_view text)
{
    TDialogRequest request = messageRequest(paddedPrompt(text), TMsgDlgType::Information, mbOK);
    translateDialogButtons(request);
    request.checkBoxCaption = msgDlgText(kTextDontShowAgain);
    // The tick is returned without a look at which way the box was left.
    return execute(request).checked;
}
