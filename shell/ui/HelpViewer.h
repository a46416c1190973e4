#pragma once
// The help viewer: local HTML help pages in a text browser, relative links between them, "back", and web links
// that leave the computer only when the administrator allows them. A URL buffer remembers the page opened in a
// browser so that the page can be opened again after the browser was made anew.
#include "shell/ui/ContentFrameUnit.h"

#include <QPointer>
#include <QTextBrowser>

#include <string>
#include <string_view>

class QFrame;
class QPushButton;
class TAWebBrowser;

// What a clicked link that is no local page asks for.
enum class THelpLinkAction { None, OpenWeb, Back };
// By the address's first letter, case ignored: "http://" or "https://" opens in the system browser,
// "javascript:history.back(" goes back a page, anything else does nothing.
THelpLinkAction helpLinkAction(std::string_view address);

class TUrlBuffer
{
public:
    TUrlBuffer() = default;
    ~TUrlBuffer();
    TUrlBuffer(const TUrlBuffer&) = delete;
    TUrlBuffer& operator=(const TUrlBuffer&) = delete;

    std::string CurrentUrl; // the page last opened through the buffer
    TAWebBrowser* browser() const { return m_browser; }

    // Links buffer and browser both ways (old partners unlinked first); with open, reopens the current page and
    // falls back to url when that fails.
    void Attach(TAWebBrowser* browser, bool open, const std::string& url);
    void Detach();
    // True when the path was taken: an absolute name as it is, any other relative to the current page's folder
    // (false without a current page); with mustExist the file must exist. The browser's answer does not count.
    bool OpenPage(const std::string& name, bool mustExist);

private:
    friend class TAWebBrowser;
    TAWebBrowser* m_browser = nullptr;
};

class TAWebBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit TAWebBrowser(QWidget* parent);
    ~TAWebBrowser() override;

    TUrlBuffer* UrlBuffer = nullptr;

    // Opens the file when it exists; true then.
    bool OpenFile(const std::string& path);

    // A clicked link: a local page the viewer can read is opened here; any other goes to HotClick.
    void LinkClicked(const QUrl& link);
    void HotClick(const std::string& address);
};

// A browser placed in the parent, owned by it.
TAWebBrowser* CreateBrowser(QWidget* parent);

class TFrameHelp : public TContentFrame
{
    Q_OBJECT
public:
    explicit TFrameHelp(QWidget* owner);
    ~TFrameHelp() override;

    QFrame* HelpTopPanel = nullptr;
    QPushButton* HelpBackBtn = nullptr;

    void HelpBackBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The help browser and its URL buffer (the buffer exists for the whole run; the browser once the help page was
// made).
TUrlBuffer& HelpUrlBuffer();
TAWebBrowser* HelpBrowser();

// Run when the help page is made: creates the help browser on the frame and opens "index.html" of the help folder.
void InitHelpPage(TFrameHelp* frame);
// The frame of the help page, made and set up; the main window's maker for page 12.
QWidget* MakeHelpPageFrame(QWidget* owner);
// Opens a page of the help folder (a full path) in the help browser through its buffer; false when it is missing.
bool ShowHelpFile(const std::string& path);
