// The help viewer: pages opened through the URL buffer, relative links, "back" and web links.
#include "shell/ui/HelpViewer.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/DesktopServices.h"
#include "shell/ProgramFiles.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QPushButton>

#include <fstream>
#include <gtest/gtest.h>

namespace
{

// Creates the folders above the file first, so a page in a subfolder needs no preparation. The
// stream is a temporary and closes at the end of the statement, so the page is complete on disk
// when the function returns.
void writePage(const std::filesystem::path& file, const std::string& body)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<html><body>" << body << "</body></html>";
}

// Reduces the browser's address to the bare file name, which keeps the expectations independent of
// the temporary folder; a subfolder is therefore not visible in the result.
std::string shownFile(const TAWebBrowser& browser)
{
    return QFileInfo(browser.source().toLocalFile()).fileName().toStdString();
}

// Help pages in a temporary folder and a recorder for addresses handed to the desktop.
class HelpViewer : public ::testing::Test
{
protected:
    // The pages form a chain from index.html over page2.html to sub/page3.html. The whole set of
    // desktop services is saved by value before one call is replaced by the recorder, so TearDown
    // can restore it in a single assignment.
    void SetUp() override
    {
        writePage(m_dir.path() / "index.html", "<a href=\"page2.html\">next</a>");
        writePage(m_dir.path() / "page2.html", "<a href=\"sub/page3.html\">deeper</a>");
        writePage(m_dir.path() / "sub" / "page3.html", "three");
        m_savedServices = desktopServices();
        desktopServices().openAddress = [this](const std::string& address) {
            m_opened.push_back(address);
            return true;
        };
        WebLinksAllowed = true;
    }
    void TearDown() override
    {
        desktopServices() = m_savedServices;
        WebLinksAllowed = true;
    }
    std::string page(const char* name) const { return (m_dir.path() / name).string(); }

    testsupport::TempDir m_dir;
    TDesktopServices m_savedServices;
    std::vector<std::string> m_opened;
    TScriptedDialogHost m_dialogs;
    TScopedDialogHost m_scope{&m_dialogs};
};

TEST(HelpLinks, ActionByTheAddressesFirstLetter)
{
    // Letter case does not matter, but more than the scheme does: "http:/x" lacks its second slash
    // and gives None, and a javascript address counts as Back only when it calls history.back,
    // with or without an argument.
    const std::pair<const char*, THelpLinkAction> cases[] = {
        {"https://example.org/a", THelpLinkAction::OpenWeb},
        {"HTTP://EXAMPLE.ORG", THelpLinkAction::OpenWeb},
        {"http:/x", THelpLinkAction::None},
        {"javascript:history.back()", THelpLinkAction::Back},
        {"JavaScript:History.Back(-1)", THelpLinkAction::Back},
        {"javascript:alert(1)", THelpLinkAction::None},
        {"mailto:a@b.c", THelpLinkAction::None},
        {"ftp://example.org", THelpLinkAction::None},
        {"", THelpLinkAction::None},
    };
    for (const auto& [address, action] : cases)
        EXPECT_EQ(helpLinkAction(address), action) << address;
}

TEST_F(HelpViewer, RelativeLinksOpenSiblingsAndBackReturns)
{
    TAWebBrowser browser(nullptr);
    TUrlBuffer buffer;
    // Attaching opens the given start page at once and makes it the buffer's current page.
    buffer.Attach(&browser, true, page("index.html"));
    EXPECT_EQ(buffer.CurrentUrl, page("index.html"));
    EXPECT_EQ(shownFile(browser), "index.html");

    browser.LinkClicked(QUrl(QStringLiteral("page2.html")));
    EXPECT_EQ(shownFile(browser), "page2.html");
    // Resolved against the page on show, page2.html, not against the buffer's current page.
    browser.LinkClicked(QUrl(QStringLiteral("sub/page3.html")));
    EXPECT_EQ(shownFile(browser), "page3.html");
    // Links the browser follows itself leave the buffer's page alone.
    EXPECT_EQ(buffer.CurrentUrl, page("index.html"));

    // Goes back one step in the browser's own history, from page3.html to page2.html, and hands
    // nothing to the desktop.
    browser.LinkClicked(QUrl(QStringLiteral("javascript:history.back()")));
    EXPECT_EQ(shownFile(browser), "page2.html");
    EXPECT_TRUE(m_opened.empty());

    // Pages opened through the buffer resolve against the buffer's page.
    EXPECT_TRUE(buffer.OpenPage("page2.html", true));
    EXPECT_EQ(buffer.CurrentUrl, page("page2.html"));
    // A page that does not exist gives false and leaves the current page as it was, so later
    // relative names still have a valid base.
    EXPECT_FALSE(buffer.OpenPage("nothing.html", true));
    EXPECT_EQ(buffer.CurrentUrl, page("page2.html"));
}

TEST_F(HelpViewer, WebLinksObeyTheAdministratorsSetting)
{
    TAWebBrowser browser(nullptr);
    browser.LinkClicked(QUrl(QStringLiteral("HTTPS://example.org/help")));
    ASSERT_EQ(m_opened.size(), 1u); // a scheme in capitals still opens (the URL carries it in lower case)
    EXPECT_EQ(m_opened.front(), "https://example.org/help");

    WebLinksAllowed = false;
    browser.LinkClicked(QUrl(QStringLiteral("https://example.org/other")));
    EXPECT_EQ(m_opened.size(), 1u);
    // The refused link is reported in one message that names the address, and the recorder still
    // holds only the first link.
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_NE(m_dialogs.last().text.find("https://example.org/other"), std::string::npos);

    // A local link to a missing page and other schemes do nothing.
    browser.LinkClicked(QUrl(QStringLiteral("missing.html")));
    browser.LinkClicked(QUrl(QStringLiteral("mailto:someone@example.org")));
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_dialogs.requests().size(), 1u);
}

TEST_F(HelpViewer, ReattachFallsBackWhenThePageIsGone)
{
    TUrlBuffer buffer;
    {
        TAWebBrowser first(nullptr);
        buffer.Attach(&first, true, page("index.html"));
        EXPECT_TRUE(buffer.OpenPage("page2.html", true));
        // The link runs both ways, so whichever side goes or moves on has to clear the other's
        // pointer.
        EXPECT_EQ(first.UrlBuffer, &buffer);
    }
    // The browser went: the buffer no longer points at it.
    EXPECT_EQ(buffer.browser(), nullptr);

    TAWebBrowser second(nullptr);
    buffer.Attach(&second, true, page("index.html"));
    // The buffer's own current page wins over the start page passed to Attach, so a new browser
    // resumes where the last one was.
    EXPECT_EQ(shownFile(second), "page2.html");

    std::filesystem::remove(m_dir.path() / "page2.html");
    TAWebBrowser third(nullptr);
    buffer.Attach(&third, true, page("index.html"));
    // With page2.html deleted, the remembered page can't be opened and the start page takes its
    // place.
    EXPECT_EQ(shownFile(third), "index.html");
    EXPECT_EQ(second.UrlBuffer, nullptr); // unlinked when the buffer moved on

    // Without a current page a relative name cannot be resolved.
    TUrlBuffer empty;
    EXPECT_FALSE(empty.OpenPage("index.html", false));
}

TEST_F(HelpViewer, HelpPageOpensItsFilesThroughTheGlobalBuffer)
{
    QWidget owner;
    owner.resize(600, 400);
    QWidget* frame = MakeHelpPageFrame(&owner);
    // Making the frame also sets the global browser, which the calls below use; the pointer is
    // asserted because it is dereferenced.
    ASSERT_NE(HelpBrowser(), nullptr);
    EXPECT_EQ(HelpBrowser()->parentWidget(), frame);
    EXPECT_TRUE(ShowHelpFile(page("page2.html")));
    EXPECT_EQ(shownFile(*HelpBrowser()), "page2.html");
    EXPECT_FALSE(ShowHelpFile(page("gone.html")));
    // The failed call leaves the global buffer on the last page that opened.
    EXPECT_EQ(HelpUrlBuffer().CurrentUrl, page("page2.html"));
}

TEST(HelpFrame, BackButtonAndLayout)
{
    TFrameHelp frame(nullptr);
    // Read straight after construction, without showing the frame, so the constructor alone has to
    // set these sizes.
    EXPECT_EQ(frame.HelpTopPanel->height(), 33);
    EXPECT_EQ(frame.HelpBackBtn->size(), QSize(229, 25));
    EXPECT_EQ(frame.HelpBackBtn->text().toStdString(), "zurück zur letzten Karteikarte");
}

} // namespace
