/*
 * Puts a longer text into a frame, hosts that frame in a modal window frame on the caller's form
 * and blocks until the user ends it. NewMsgDlgWindow builds the window for both kinds of message;
 * the information and the confirmation then set caption and buttons and pass it to runAndFree,
 * which shows and deletes it. TInfoFrame picks between this dialog and the plain message box,
 * depending on whether its source yields a form.
 */
#include "frames/ui/MsgDlgFrameUnit.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/PictureWidgets.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WordWrapUnit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace
{

// Only the width the frame starts with: SetMessageText replaces it with 480.
constexpr int kMsgDesignWidth = 500;
constexpr int kRightMargin = 40;
constexpr int kBottomMargin = 20;

// Escape closes the information like OK: its one button is the default and the cancel button at once.
class EscapeAsOk : public QObject
{
public:
    // The filter is a child of the window frame it watches, so it is deleted with it and m_frame
    // stays valid.
    explicit EscapeAsOk(TWindowFrame* frame) : QObject(frame), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true ends the event here, so the window does not handle the same Escape a
        // second time.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_frame->OkBtnClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TWindowFrame* m_frame;
};

int runAndFree(TWindowFrame* window)
{
    // The window may be destroyed while the modal loop runs; the guard is then null and the delete
    // does nothing.
    QPointer<TWindowFrame> guard(window);
    const int result = window->ShowModal(window->okBtn());
    delete guard.data();
    return result;
}

} // namespace

TMsgDlgFrame::TMsgDlgFrame(QWidget* owner) : TContentFrame(owner, QSize(kMsgDesignWidth, 100))
{
    setObjectName(QStringLiteral("MsgDlgFrame"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(10);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

TMsgDlgFrame::~TMsgDlgFrame()
{
    m_textArea.reset();
    beginDestruction();
}

void TMsgDlgFrame::SetMessageText(const std::string& text)
{
    // The text area is made on the first call only; a further call adds its text below and the
    // frame grows with it.
    if (!m_textArea) {
        m_textArea = std::make_unique<TTextArea>();
        m_textArea->Init(this, font(), kTextLeft, kTextTop, kTextWidth);
    }
    m_textArea->AddText(text);
    m_textArea->NewLine();
    // The width is fixed at 40 + 400 + 40 = 480; the height follows the text, so a cursor at 180
    // gives 200.
    const int width = kTextLeft + kTextWidth + kRightMargin;
    const int height = m_textArea->cursorY() + kBottomMargin;
    resize(width, height);
    SetDesiredSize(width, height);
}

TWindowFrame* NewMsgDlgWindow(QWidget* form, const std::string& text)
{
    // A page or a frame on the form asks it as the form itself does.
    TContentForm* contentForm = TContentForm::formOf(form);
    if (!contentForm && form)
        contentForm = qobject_cast<TContentForm*>(form->window());
    if (!contentForm)
        return nullptr;
    TWindowFrame* window = contentForm->NewWindowFrame(true);
    if (!window)
        return nullptr;
    auto* frame = new TMsgDlgFrame(window);
    frame->LogoImage = CreateLogoImage(frame, 100, 0xE8F9FC, 0xBADAE2);
    // The text has to be in before the window takes the frame and is centred, because it
    // determines the frame's size.
    frame->SetMessageText(text);
    window->SetContent(frame, true);
    contentForm->CentreFrame(window);
    return window;
}

void ShowMsgDlgInfo(QWidget* form, const std::string& text)
{
    TWindowFrame* window = NewMsgDlgWindow(form, text);
    if (!window)
        return;
    window->SetCaption("Info");
    window->cancelBtn()->hide();
    window->EnsureLogo();
    window->okBtn()->move(40, window->okBtn()->y());
    window->okBtn()->setDefault(true);
    window->installEventFilter(new EscapeAsOk(window));
    (void)runAndFree(window);
}

int ShowMsgDlgConfirm(QWidget* form, const std::string& text)
{
    TWindowFrame* window = NewMsgDlgWindow(form, text);
    if (!window)
        return kModalClose;
    window->SetCaption("Bestätigung");
    window->EnsureLogo();
    // Any result other than OK becomes kModalClose, so callers have two cases to handle.
    return runAndFree(window) == kModalOk ? kModalOk : kModalClose;
}

void TInfoFrame::ShowInfoFrame(const std::string& text)
{
    if (QWidget* host = m_form ? m_form() : nullptr; TContentForm::formOf(host))
        ShowMsgDlgInfo(host, text);
    else
        (void)showInfo(text);
}
