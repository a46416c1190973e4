#pragma once
// A longer message inside an in-window dialog over the faded main window instead of a system message box: an
// information with one OK button, or a confirmation with OK and Cancel. The text is laid out as word-wrapped
// lines 400 pixels wide; the dialog grows in height only.
#include "shell/UnitCV100Win.h"
#include "shell/ui/ContentFrameUnit.h"

#include <functional>
#include <memory>
#include <string>

class TTextArea;
class TStretchImage;
class TWindowFrame;

class TMsgDlgFrame : public TContentFrame
{
    Q_OBJECT
public:
    static constexpr int kTextLeft = 40;
    static constexpr int kTextTop = 20;
    static constexpr int kTextWidth = 400;

    explicit TMsgDlgFrame(QWidget* owner);
    ~TMsgDlgFrame() override;

    // Adds the text (each line break starts a new paragraph) and sizes the frame around it.
    void SetMessageText(const std::string& text);
    TTextArea* textArea() const { return m_textArea.get(); }

    std::unique_ptr<TTextArea> m_textArea;
    TStretchImage* LogoImage = nullptr;
};

// A hidden window frame on the form hosting a message frame with the text, centred; null when the form refuses.
// form may also be a widget shown on it (a page): its window is asked.
TWindowFrame* NewMsgDlgWindow(QWidget* form, const std::string& text);
// "Info" with OK alone (Enter and Escape close it); returns when it is closed.
void ShowMsgDlgInfo(QWidget* form, const std::string& text);
// "Bestätigung" with OK and Cancel: 1 for OK, 11 for closed, cancelled or no window frame.
[[nodiscard]] int ShowMsgDlgConfirm(QWidget* form, const std::string& text);

// The shell's information frames (CheckDatabaseMode5 and the like) as this frame's information on the form the
// source gives; without a form they fall back to a message box.
class TInfoFrame : public IInfoFrame
{
public:
    explicit TInfoFrame(std::function<QWidget*()> form) : m_form(std::move(form)) {}
    void ShowInfoFrame(const std::string& text) override;

private:
    std::function<QWidget*()> m_form;
};
