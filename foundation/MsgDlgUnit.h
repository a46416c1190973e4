#pragma once
// The one way logic informs the user or asks a question in a small modal box. The wrappers here decide texts,
// captions and buttons; a dialog host shows the box (the widget layer installs one, tests install a scripted one).
// Texts passed in are already translated by the caller; captions and button words are translated here into the
// current language.
#include "foundation/ToldText.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget; // only passed through to the widget layer

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

// Buttons, combinable.
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbRetry = 16 };
using TMsgDlgButtons = unsigned;

// Modal results of the buttons; mrNone when the box was closed without one.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrRetry = 4;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

struct TDialogButton {
    int modalResult = mrNone;
    std::string caption; // empty: the toolkit's own caption for this result
    int extraWidth = 0;  // pixels added to the button's natural width
};

enum class TDialogStyle { MessageBox, TaskDialog };

// Everything a host needs to show one box. Line breaks in texts are CR, as everywhere in the program.
struct TDialogRequest {
    TDialogStyle style = TDialogStyle::MessageBox;
    TMsgDlgType kind = TMsgDlgType::Information;
    bool showIcon = true;
    std::string caption;
    std::string text;
    std::vector<TDialogButton> buttons; // in display order
    // A box belongs to its owner when given (see TScopedDialogOwner), else to the active window, else the main one.
    QWidget* owner = nullptr;
    bool hasEdit = false;
    bool editReadOnly = false;
    std::string editValue;
    std::string checkBoxCaption; // not empty: the box carries a check box with this caption
    // An outcome's account (see tellOutcome): kept for the next start when the program ends while the box stands.
    TToldText keptIfCutOff;
};

struct TDialogAnswer {
    int modalResult = mrNone;
    std::string editValue;
    bool checked = false;
};

class IDialogHost
{
public:
    virtual ~IDialogHost() = default;
    // Shows the box modally and answers when the user closed it.
    virtual TDialogAnswer execute(const TDialogRequest& request) = 0;
};

// Without a host every box answers mrNone (as if closed) and its text goes to standard error.
void setDialogHost(IDialogHost* host);
IDialogHost* dialogHost();

// While one lives, every box asked for without an owner belongs to this window. A window kept on top of the main
// window runs its logic inside one, so that the boxes that logic raises, down to the handover engine's, stand in
// front of it instead of behind it.
class TScopedDialogOwner
{
public:
    explicit TScopedDialogOwner(QWidget* owner);
    ~TScopedDialogOwner();
    TScopedDialogOwner(const TScopedDialogOwner&) = delete;
    TScopedDialogOwner& operator=(const TScopedDialogOwner&) = delete;

private:
    QWidget* m_previous;
};

// Answers boxes from a queue and keeps every request, for tests. An empty queue answers mrNone.
class TScriptedDialogHost : public IDialogHost
{
public:
    void answer(int modalResult, std::string editValue = {}, bool checked = false)
    {
        m_answers.push_back({modalResult, std::move(editValue), checked});
    }
    TDialogAnswer execute(const TDialogRequest& request) override;
    const std::vector<TDialogRequest>& requests() const { return m_requests; }
    const TDialogRequest& last() const { return m_requests.back(); }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

private:
    std::deque<TDialogAnswer> m_answers;
    std::vector<TDialogRequest> m_requests;
};

// While one lives nobody is there to answer a box: the deadline check's walk through the clients before any window,
// the run of an unattended import. No box is shown then, whatever host is installed: its text goes to the status log
// (and to the log given) and it is answered at once as closed (Cancel, No), so that the run ends instead of waiting
// for a click that never comes. Scopes nest; the innermost log is written. A scope that can have an outcome read
// later (the end by a terminating signal: at the next start) takes it through keepOutcome (see tellOutcome), in its
// parts, to be shown in the language of that time.
class TNobodyAnswers
{
public:
    using TLog = std::function<void(std::string_view text)>;
    using TKeep = std::function<void(const TToldText& outcome)>;
    explicit TNobodyAnswers(TLog alsoLog = {}, TKeep keepOutcome = {});
    ~TNobodyAnswers();
    TNobodyAnswers(const TNobodyAnswers&) = delete;
    TNobodyAnswers& operator=(const TNobodyAnswers&) = delete;

private:
    TLog m_previousLog;
    TKeep m_previousKeep;
};
bool NobodyAnswers();
// The system ends the program (a terminating signal): nobody answers, and an outcome is kept for the next start. A
// piece of work stopped now was stopped by that end, not by the user: its account says so.
bool ProgramEndedBySystem();
// The account of what a piece of work saved and what not, in a box of that kind. Where nobody answers, it is kept
// for later reading when the scope can keep it: as keptAs where given (the account in its parts, with what it is
// about), else as shown; so too where the display's death cuts its box off, also one held back and shown later.
void tellOutcome(TMsgDlgType kind, std::string_view text, const TToldText& keptAs = {});
// The account in its parts, shown and kept alike.
void tellOutcome(TMsgDlgType kind, const TToldText& outcome);
// While one lives, the work it covers waits (at a question, for a write access): an end of the program that unwinds
// nothing of it (the toolkit's exit() when the display dies) tells account() at that end, in a box of that kind, as
// tellOutcome tells at the system's end (logged and kept for the next start); an empty account tells nothing. Of
// nested ones the outermost with an account tells: the work's account holds what its parts did. An end that unwinds (a
// signal) leaves the work to tell its own account.
class TAccountIfCutOff
{
public:
    explicit TAccountIfCutOff(std::function<TToldText()> account, TMsgDlgType kind = TMsgDlgType::Error);
    ~TAccountIfCutOff();
    TAccountIfCutOff(const TAccountIfCutOff&) = delete;
    TAccountIfCutOff& operator=(const TAccountIfCutOff&) = delete;

private:
    friend void tellAccountsCutOff();
    TAccountIfCutOff* m_outer;
    std::function<TToldText()> m_account;
    TMsgDlgType m_kind;
};
// The end at exit(): tells the account of the work cut off now (see TAccountIfCutOff), once; call it where the
// system's end is in force (a TNobodyAnswers scope that keeps outcomes).
void tellAccountsCutOff();
// What a box would have said, or why a question was not asked, written where the scope's logs are: the status log
// (level 3, with routine) and the scope's own log.
void logUnanswered(std::string_view routine, std::string_view text);

// Installs a host for the lifetime of this object and restores the previous one afterwards.
class TScopedDialogHost
{
public:
    explicit TScopedDialogHost(IDialogHost* host) : m_previous(dialogHost()) { setDialogHost(host); }
    ~TScopedDialogHost() { setDialogHost(m_previous); }
    TScopedDialogHost(const TScopedDialogHost&) = delete;
    TScopedDialogHost& operator=(const TScopedDialogHost&) = delete;

private:
    IDialogHost* m_previous;
};

// Text n of this unit's table, translated; empty for an unknown number.
std::string msgDlgText(int n);

// Said once when the user left a run of held-back boxes (see TLoopRun): shown of total were shown, the rest are not.
// A run that keeps the note (TLoopRun::keepLeftNote) says it itself, with its outcome.
void tellBoxesLeft(std::size_t shown, std::size_t total);

// Shows a box as every wrapper here does: the dialog host, and the way out of a running loop (see TLoopRun).
TDialogAnswer showDialogRequest(const TDialogRequest& request);

int msgDlg(std::string_view text, TMsgDlgType kind, TMsgDlgButtons buttons);
// Translates the caption (from English) and the OK, Cancel, Yes and No captions; a long caption widens its button.
void translateDialogButtons(TDialogRequest& request);

int showInfo(std::string_view text);
int showWarning(std::string_view text);
int showError(std::string_view text);
int askYesNo(std::string_view text);
int askYesCancel(std::string_view text);
int askOkCancel(std::string_view text);
int askErrorYesCancel(std::string_view text);
int showInfoNumbered(int n);
int showErrorNumbered(int n);
int showFileNotFound(std::string_view fileName);
// A warning with "Erneut versuchen" and "Abbrechen": true only for the first; closing the box counts as Cancel.
bool askTryAgain(std::string_view text);

// Up to three buttons with the caller's captions (an empty caption means no button): 1, 2 or 3 for the button
// pressed, 0 for Cancel or closing.
int askCustom3(std::string_view text, std::string_view caption1, std::string_view caption2, std::string_view caption3,
               bool withCancel);
int taskDialog3(QWidget* owner, std::string_view text, std::string_view caption1, std::string_view caption2,
                std::string_view caption3, bool withCancel);
void taskInfo(QWidget* owner, std::string_view text);
void taskInfoNumbered(QWidget* owner, int n);

// True when closed with OK; only an editable box changes the value.
bool inputDialog(std::string_view prompt, std::string& value, bool editable);
// Shows the text in a read-only field, so that the user can select and copy it.
void showCopyableText(std::string_view prompt, std::string_view text);
// True when the user ticked "do not show again".
bool showInfoWithDontShowAgain(std::string_view text);
