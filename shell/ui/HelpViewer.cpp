/*
 * Shows local help pages in a text browser on a page frame with a back button. HelpUrlBuffer
 * remembers the current page independently of the browser, so a page can be chosen before the
 * browser exists and is reopened when a new one is attached. Buffer and browser point at each
 * other, and whichever goes first clears the other's pointer. Clicked links are sorted into local
 * pages, web addresses and a step back; the rest are ignored.
 */
#include "shell/ui/HelpViewer.h"

#include "foundation/FileCtrl2.h"
#include "foundation/MessagePump.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WinColor.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"

#include <QFileInfo>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace
{

constexpr int kTopPanelHeight = 33;

// Accepts "//server/x", "\\server\x", "/help/a.html" and "C:\help\a.html"; a name such as "a.html"
// is relative.
bool isAbsoluteName(const std::string& name)
{
    // Native absolute paths; a Windows drive name stays recognisable for paths read from old pages.
    if (name.size() >= 2 && (name[0] == '/' || name[0] == '\\') && name[1] == name[0])
        return true;
    if (!name.empty() && name[0] == '/')
        return true;
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// Becomes null when the browser is deleted with its frame, which lets InitHelpPage make a new one.
QPointer<TAWebBrowser> gHelpBrowser;

} // namespace

THelpLinkAction helpLinkAction(std::string_view address)
{
    // Must come first, as front() on an empty view is undefined.
    if (address.empty())
        return THelpLinkAction::None;
    switch (asciiLower(address.front())) {
    case 'h':
        if (startsWithIgnoringAsciiCase(address, "https://") || startsWithIgnoringAsciiCase(address, "http://"))
            return THelpLinkAction::OpenWeb;
        break;
    case 'j':
        // Only the beginning is compared, so any argument after the bracket is accepted.
        if (startsWithIgnoringAsciiCase(address, "javascript:history.back("))
            return THelpLinkAction::Back;
        break;
    default:
        break;
    }
    return THelpLinkAction::None;
}

// ---- TUrlBuffer ----

TUrlBuffer::~TUrlBuffer()
{
    Detach();
}

void TUrlBuffer::Detach()
{
    // The browser may already belong to another buffer, whose link must not be cut.
    if (m_browser && m_browser->UrlBuffer == this)
        m_browser->UrlBuffer = nullptr;
    m_browser = nullptr;
}

void TUrlBuffer::Attach(TAWebBrowser* browser, bool open, const std::string& url)
{
    Detach();
    // A browser serves one buffer: the former one is detached first, or it would go on opening its
    // pages here.
    if (browser && browser->UrlBuffer && browser->UrlBuffer != this)
        browser->UrlBuffer->Detach();
    m_browser = browser;
    if (browser)
        browser->UrlBuffer = this;
    // The remembered page wins if its file still exists; otherwise the given start page is taken
    // without that test.
    if (open && !OpenPage(CurrentUrl, true))
        (void)OpenPage(url, false);
}

bool TUrlBuffer::OpenPage(const std::string& name, bool mustExist)
{
    if (name.empty())
        return false;
    std::string path;
    if (isAbsoluteName(name)) {
        path = name;
    } else {
        if (CurrentUrl.empty())
            return false;
        // Relative names start from the folder of the current page: with "/help/de/index.html"
        // open, "../img/a.html" becomes "/help/img/a.html". Without a current page there is no
        // folder to start from, and the call fails.
        path = (std::filesystem::path(CurrentUrl).parent_path() / name).lexically_normal().string();
    }
    if (mustExist && !isRegularFile(path))
        return false;
    // Stored even without a browser, so that a later Attach can open it.
    CurrentUrl = path;
    if (m_browser)
        (void)m_browser->OpenFile(path);
    return true;
}

// ---- TAWebBrowser ----

TAWebBrowser::TAWebBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Links are followed here, so that web links obey the administrator's setting.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &TAWebBrowser::LinkClicked);
}

TAWebBrowser::~TAWebBrowser()
{
    // Only the pointer is cleared; the buffer keeps its CurrentUrl for the next browser.
    if (UrlBuffer && UrlBuffer->m_browser == this)
        UrlBuffer->m_browser = nullptr;
}

bool TAWebBrowser::OpenFile(const std::string& path)
{
    if (!isRegularFile(path))
        return false;
    setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    return true;
}

void TAWebBrowser::LinkClicked(const QUrl& link)
{
    // A relative link is resolved against the page shown, not against the buffer's CurrentUrl.
    const QUrl target = link.isRelative() ? source().resolved(link) : link;
    if (target.isLocalFile()) {
        const QString file = target.toLocalFile();
        if (QFileInfo(file).isFile()) {
            QUrl page = QUrl::fromLocalFile(file);
            // The local file name carries no fragment, so it is put back to let the browser jump
            // to the anchor within the page.
            page.setFragment(target.fragment());
            setSource(page);
            return;
        }
    }
    // Gets the address as written in the page, because helpLinkAction compares its beginning.
    HotClick(link.toString().toStdString());
}

void TAWebBrowser::HotClick(const std::string& address)
{
    switch (helpLinkAction(address)) {
    case THelpLinkAction::OpenWeb:
        (void)OpenWebLink(address);
        break;
    case THelpLinkAction::Back:
        backward();
        break;
    case THelpLinkAction::None:
        break;
    }
}

TAWebBrowser* CreateBrowser(QWidget* parent)
{
    auto* browser = new TAWebBrowser(parent);
    browser->show();
    return browser;
}

// ---- TFrameHelp ----

TFrameHelp::TFrameHelp(QWidget* owner) : TContentFrame(owner)
{
    setObjectName(QStringLiteral("FrameHelp"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, winColorToQColor(14737631));
    setPalette(colours);

    HelpTopPanel = new QFrame(this);
    HelpTopPanel->setObjectName(QStringLiteral("HelpTopPanel"));
    HelpTopPanel->setFrameShape(QFrame::NoFrame);
    HelpTopPanel->setGeometry(0, 0, width(), kTopPanelHeight);

    HelpBackBtn = new QPushButton(QStringLiteral("zurück zur letzten Karteikarte"), HelpTopPanel);
    HelpBackBtn->setObjectName(QStringLiteral("HelpBackBtn"));
    HelpBackBtn->setGeometry(4, 4, 229, 25);
    connect(HelpBackBtn, &QPushButton::clicked, this, &TFrameHelp::HelpBackBtnClick);

    lngRegisterForm(this, lngGerman);
}

TFrameHelp::~TFrameHelp()
{
    beginDestruction();
}

void TFrameHelp::HelpBackBtnClick()
{
    (void)ReturnToPreviousPage(-1);
}

void TFrameHelp::resizeEvent(QResizeEvent* event)
{
    TContentFrame::resizeEvent(event);
    HelpTopPanel->setGeometry(0, 0, width(), kTopPanelHeight);
    // The browser is laid out only by the frame that holds it. Below 33 pixels of frame height its
    // own height stays at 0 instead of going negative.
    if (gHelpBrowser && gHelpBrowser->parentWidget() == this)
        gHelpBrowser->setGeometry(0, kTopPanelHeight, width(), std::max(0, height() - kTopPanelHeight));
}

TUrlBuffer& HelpUrlBuffer()
{
    static TUrlBuffer buffer;
    return buffer;
}

TAWebBrowser* HelpBrowser()
{
    return gHelpBrowser.data();
}

void InitHelpPage(TFrameHelp* frame)
{
    // There is one help browser at a time; a second frame made while it lives gets none.
    if (gHelpBrowser || !frame)
        return;
    gHelpBrowser = CreateBrowser(frame);
    gHelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    gHelpBrowser->setGeometry(0, kTopPanelHeight, frame->width(), std::max(0, frame->height() - kTopPanelHeight));
    ProcessMessagesCounted();
    // index.html is only the fallback: a page chosen earlier through ShowHelpFile, or left from
    // the last browser, opens first.
    HelpUrlBuffer().Attach(gHelpBrowser, true, HelpFilePath("index.html", false));
}

QWidget* MakeHelpPageFrame(QWidget* owner)
{
    auto* frame = new TFrameHelp(owner);
    InitHelpPage(frame);
    return frame;
}

bool ShowHelpFile(const std::string& path)
{
    // Answers false and keeps the current page when the file does not exist. Without a browser the
    // page is just remembered until InitHelpPage attaches one.
    return HelpUrlBuffer().OpenPage(path, true);
}
