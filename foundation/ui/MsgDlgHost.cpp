#include "foundation/ui/MsgDlgHost.h"

#include "foundation/ErrorUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/StringCuts.h"
#include "foundation/ui/InputOwner.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/ui/WindowActivation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace
{

// The program's texts break lines with CR (or CR LF).
QString displayText(const std::string& text, bool trimPadding)
{
    // A line of a megabyte (a path from a settings file) is cut: laid out whole it kept the box from showing.
    QString s = QString::fromStdString(withLongLinesCut(text));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The blanks and line breaks behind a prompt only make room for a control placed below it; a layout
    // places the control itself.
    if (trimPadding) {
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
    }
    return s;
}

QDialogButtonBox::ButtonRole roleOf(int modalResult)
{
    switch (modalResult) {
    case mrOk:
        return QDialogButtonBox::AcceptRole;
    case mrCancel:
        return QDialogButtonBox::RejectRole;
    case mrYes:
        return QDialogButtonBox::YesRole;
    case mrNo:
        return QDialogButtonBox::NoRole;
    default:
        return QDialogButtonBox::ActionRole;
    }
}

QDialogButtonBox::StandardButton standardButtonOf(int modalResult)
{
    switch (modalResult) {
    case mrOk:
        return QDialogButtonBox::Ok;
    case mrCancel:
        return QDialogButtonBox::Cancel;
    case mrYes:
        return QDialogButtonBox::Yes;
    case mrNo:
        return QDialogButtonBox::No;
    case mrRetry:
        return QDialogButtonBox::Retry;
    default:
        return QDialogButtonBox::NoButton;
    }
}

QMessageBox::Icon iconOf(const TDialogRequest& request)
{
    if (!request.showIcon)
        return QMessageBox::NoIcon;
    switch (request.kind) {
    case TMsgDlgType::Warning:
        return QMessageBox::Warning;
    case TMsgDlgType::Error:
        return QMessageBox::Critical;
    case TMsgDlgType::Information:
        return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

void widen(QAbstractButton* button, int extraWidth)
{
    if (extraWidth > 0)
        button->setMinimumWidth(button->sizeHint().width() + extraWidth);
}

// Escape and the window's close button act like this button, as in the original toolkit: Cancel, else No, else
// a single button.
int escapeResultOf(const TDialogRequest& request)
{
    for (int result : {mrCancel, mrNo})
        for (const TDialogButton& b : request.buttons)
            if (b.modalResult == result)
                return result;
    return request.buttons.size() == 1 ? request.buttons.front().modalResult : mrNone;
}

// The boxes open now, innermost last: each with its window and the way to leave it as Escape does.
struct TStandingBox {
    QPointer<QWindow> window;
    std::function<void()> leave;
};
std::vector<TStandingBox>& openBoxes()
{
    static std::vector<TStandingBox> boxes;
    return boxes;
}

class TOpenBox
{
public:
    TOpenBox(QWidget& box, std::function<void()> leave)
    {
        openBoxes().push_back({box.windowHandle(), std::move(leave)});
    }
    ~TOpenBox() { openBoxes().pop_back(); }
    TOpenBox(const TOpenBox&) = delete;
    TOpenBox& operator=(const TOpenBox&) = delete;
};

bool isOpenBox(const QWindow* window)
{
    return std::any_of(openBoxes().begin(), openBoxes().end(),
                       [window](const TStandingBox& box) { return box.window == window; });
}

// Whether the toolkit lets the window close once the open boxes are gone: no other modal window holds it back, as
// the toolkit decides it (an application-modal window that is neither the window nor one it stands over, a
// window-modal one that stands over it). The main window behind a modal editor stays where it is.
bool closesOnceBoxesLeft(const QWindow& window)
{
    for (QWindow* modal : QGuiApplication::topLevelWindows()) {
        if (modal == &window || !modal->isVisible() || modal->modality() == Qt::NonModal || isOpenBox(modal) ||
            modal->isAncestorOf(&window, QWindow::IncludeTransients))
            continue;
        if (modal->modality() == Qt::ApplicationModal || window.isAncestorOf(modal, QWindow::IncludeTransients))
            return false;
    }
    return true;
}

// The box's own window, made now, is marked: closing after its answer is no stop of a running loop.
void answeredOnClosing(QWidget& box)
{
    (void)box.winId();
    if (QWindow* window = box.windowHandle())
        markAnsweringWindow(*window);
}

TDialogAnswer runMessageBox(const TDialogRequest& request, QWidget* parent)
{
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("msgDlgMessageBox"));
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(iconOf(request));
    const bool hasCheckBox = !request.checkBoxCaption.empty();
    box.setText(displayText(request.text, hasCheckBox));

    std::map<QAbstractButton*, int> results;
    const int escapeResult = escapeResultOf(request);
    for (const TDialogButton& b : request.buttons) {
        QAbstractButton* button;
        if (b.caption.empty())
            button = box.addButton(static_cast<QMessageBox::StandardButton>(standardButtonOf(b.modalResult)));
        else
            button = box.addButton(QString::fromStdString(b.caption),
                                   static_cast<QMessageBox::ButtonRole>(roleOf(b.modalResult)));
        widen(button, b.extraWidth);
        results[button] = b.modalResult;
        if (b.modalResult == escapeResult)
            box.setEscapeButton(button);
    }
    // A box that only informs, inside a long loop (one per row): Escape and its close button leave the loop's
    // notices, so that the rest are not shown; the work goes on (see showDialogRequest). It keeps its one visible
    // button.
    if (loopRunning() && request.buttons.size() == 1 && request.buttons.front().modalResult != mrCancel) {
        QAbstractButton* leave = box.addButton(QMessageBox::Cancel);
        leave->setObjectName(QStringLiteral("msgDlgLeaveLoop"));
        leave->hide();
        results[leave] = mrCancel;
        box.setEscapeButton(leave);
    }
    if (hasCheckBox)
        box.setCheckBox(new QCheckBox(QString::fromStdString(request.checkBoxCaption), &box));

    answeredOnClosing(box);
    const TOpenBox open(box, [&box] {
        if (QAbstractButton* escape = box.escapeButton())
            escape->click();
        else
            box.reject();
    });
    const TInputFront front(TFrontKind::Box, &box);
    box.exec();
    TDialogAnswer answer;
    auto it = results.find(box.clickedButton());
    answer.modalResult = it == results.end() ? mrNone : it->second;
    answer.checked = box.checkBox() && box.checkBox()->isChecked();
    return answer;
}

TDialogAnswer runEditDialog(const TDialogRequest& request, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("msgDlgEditDialog"));
    dialog.setWindowTitle(QString::fromStdString(request.caption));
    dialog.setMinimumWidth(500);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(displayText(request.text, true), &dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(QString::fromStdString(request.editValue), &dialog);
    edit->setObjectName(QStringLiteral("valueLineEdit"));
    edit->setMinimumWidth(380);
    edit->setReadOnly(request.editReadOnly);
    layout->addWidget(edit);
    auto* buttonBox = new QDialogButtonBox(&dialog);
    layout->addWidget(buttonBox);

    int result = mrNone;
    const int escapeResult = escapeResultOf(request);
    for (const TDialogButton& b : request.buttons) {
        QPushButton* button = b.caption.empty()
                                  ? buttonBox->addButton(standardButtonOf(b.modalResult))
                                  : buttonBox->addButton(QString::fromStdString(b.caption), roleOf(b.modalResult));
        widen(button, b.extraWidth);
        button->setAutoDefault(false);
        if (b.modalResult == mrOk)
            button->setDefault(true);
        const int modalResult = b.modalResult;
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &result, modalResult] {
            result = modalResult;
            dialog.done(modalResult);
        });
    }
    QObject::connect(&dialog, &QDialog::rejected, &dialog, [&result, escapeResult] {
        if (result == mrNone)
            result = escapeResult;
    });

    if (request.editReadOnly)
        edit->selectAll(); // ready to copy
    else
        edit->setFocus();
    answeredOnClosing(dialog);
    const TOpenBox open(dialog, [&dialog] { dialog.reject(); });
    const TInputFront front(TFrontKind::Box, &dialog);
    dialog.exec();

    TDialogAnswer answer;
    answer.modalResult = result;
    answer.editValue = edit->text().toStdString();
    return answer;
}

void plainMessageSink(const std::string& text)
{
    showPlainMessage(text);
}

} // namespace

QWidget* TQtDialogHost::parentFor(const TDialogRequest& request) const
{
    // The asking window's own box: a window kept on top would cover a box that belongs to the main window.
    if (QWidget* asking = askingWindow(request.owner))
        return asking;
    return m_mainWindow;
}

TDialogAnswer TQtDialogHost::execute(const TDialogRequest& request)
{
    QWidget* parent = parentFor(request);
    const TActivationReturn giveBack(nullptr, parent);
    const TWaitPanelsAside panelsAside;
    return request.hasEdit ? runEditDialog(request, parent) : runMessageBox(request, parent);
}

bool leaveBoxesForClosing(QWindow& window)
{
    if (openBoxes().empty() || !isRunningLoopWindow(window) || !closesOnceBoxesLeft(window))
        return false;
    // The window decides first, as for any close (its form may ask, or have work of its own to finish): the close is
    // handed to it past the boxes, and a refusal leaves the run and its boxes as they stand. A close that goes
    // through stops the run as the window hides.
    if (!window.close() && window.isVisible())
        return false;
    (void)stopRunningLoops();
    // Innermost first; each leaves the list as its exec returns, which comes after this.
    const std::vector<TStandingBox> boxes = openBoxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        it->leave();
    return true;
}

bool blockedWindowCloseRequested(WId id)
{
    if (!QGuiApplication::modalWindow())
        return false;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->winId() == id && window != QGuiApplication::modalWindow())
            return leaveBoxesForClosing(*window);
    return false;
}

void installQtDialogs(QWidget* mainWindow)
{
    static TQtDialogHost host;
    host.setMainWindow(mainWindow);
    setMainDialogWindow(mainWindow);
    // Right after a box closed the window system names no active window yet: a run that begins then works in the
    // window the program gave the activation back to, else in the main window.
    setFallbackWorkingWindow([] {
        QWidget* window = askingWindow(nullptr);
        return window ? window->windowHandle() : nullptr;
    });
    setDialogHost(&host);
    setPlainMessageSink(&plainMessageSink);
    watchCloseRequestsOfBlockedWindows();
}

namespace
{
std::string& applicationTitle()
{
    static std::string title;
    return title;
}
} // namespace

void setApplicationTitleText(std::string title)
{
    applicationTitle() = std::move(title);
}

void showPlainMessage(const std::string& text)
{
    // The system ends the program: nobody reads the box, which would keep the program from its end.
    if (NobodyAnswers()) {
        logUnanswered("showPlainMessage()", text);
        return;
    }
    QWidget* parent = askingWindow(nullptr);
    const TActivationReturn giveBack(nullptr, parent);
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("plainMessageBox"));
    box.setWindowTitle(applicationTitle().empty() ? QApplication::applicationName()
                                                  : QString::fromStdString(applicationTitle()));
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text, false));
    box.setStandardButtons(QMessageBox::Ok);
    const TInputFront front(TFrontKind::Box, &box);
    box.exec();
}
