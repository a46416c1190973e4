// The contact window offscreen: what it shows in German and after a switch to English, its copy entries, its links
// through the link opener and its folder buttons through the desktop seam.
#include "shell/ui/ContactForm.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "shell/DesktopServices.h"
#include "shell/ProgramFiles.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreModelTestSupport.h"
#include "store/CoreTexts.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

std::string text(const QLabel* label)
{
    return label->text().toStdString();
}

// Replaces the desktop services by recorders, so a click leaves an entry in calls and no browser
// or file manager starts. The services and program settings are global and are copied back after
// each test.
class ContactWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedServices = desktopServices();
        m_savedPgmSet = gPgmSet;
        TDesktopServices& desktop = desktopServices();
        // Each replacement notes its name and argument and returns true, so the window carries on
        // as after a success.
        desktop.openAddress = [this](const std::string& address) {
            calls.push_back("open " + address);
            return true;
        };
        desktop.exploreFolder = [this](const std::string& folder) {
            calls.push_back("folder " + folder);
            return true;
        };
        desktop.exploreSelectFile = [this](const std::string& file) {
            calls.push_back("select " + file);
            return true;
        };
        // The pause is replaced by nothing, so tests do not wait where the program would.
        desktop.sleep = [](int) {};
        WebLinksAllowed = true;
        // Fixed paths make the expected texts exact. The data path is a folder with a closing
        // slash, the program path names a file, and the two are shown in different ways.
        gPgmSet.dataPath = "/srv/clavora/Daten/";
        gPgmSet.programFile = "/opt/Olvar/Clavora/clavora";
    }
    void TearDown() override
    {
        desktopServices() = m_savedServices;
        gPgmSet = m_savedPgmSet;
        // A test can switch web links off; the flag is global, so it is switched on again here.
        WebLinksAllowed = true;
    }

    LanguageScope language{lngGerman, true};
    std::vector<std::string> calls;
    TScriptedDialogHost dialogs;
    TScopedDialogHost scope{&dialogs};

private:
    TDesktopServices m_savedServices;
    TPgmSet m_savedPgmSet;
};

TEST_F(ContactWindow, ShowsTheProgramTheMakerAndThePathsAndKeepsTheVersionInEnglish)
{
    TContactForm form;
    form.Fill();
    EXPECT_EQ(form.windowTitle().toStdString(), " Info und Kontakt");
    EXPECT_EQ(text(form.Label1), "Clavora");
    EXPECT_EQ(text(form.VersionLabel), "Programm Stand: 2024-04b");
    EXPECT_EQ(text(form.wwwLabel), CoreText(67));
    EXPECT_EQ(text(form.MailLabel), CoreText(68));
    const std::string address = form.Memo->toPlainText().toStdString();
    EXPECT_EQ(address, ContactPostalAddress());
    // Two line breaks mean at least three lines of address.
    EXPECT_GE(std::count(address.begin(), address.end(), '\n'), 2) << address;
    // The language text marks line breaks with #13#; a marker left in the memo would mean that it
    // was not turned into a real break.
    EXPECT_EQ(address.find("#13#"), std::string::npos);
    EXPECT_EQ(form.DataDirEd->text().toStdString(), "/srv/clavora/Daten/");
    EXPECT_EQ(form.PgmDirEd->text().toStdString(), "/opt/Olvar/Clavora/clavora");
    EXPECT_TRUE(form.DataDirEd->isReadOnly());
    EXPECT_TRUE(form.PgmDirEd->isReadOnly());

    // The window is open and Fill is not called again: the switch itself changes the captions,
    // while the version and the paths keep their contents.
    language.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(form.windowTitle().toStdString(), " Info and contact");
    EXPECT_EQ(text(form.Label6), "Path to the data folder:");
    EXPECT_EQ(form.Button1->text().toStdString(), "Close");
    EXPECT_EQ(text(form.VersionLabel), "Programm Stand: 2024-04b") << "the version is never translated";
    EXPECT_EQ(text(form.wwwLabel), CoreText(67));
    EXPECT_EQ(form.DataDirEd->text().toStdString(), "/srv/clavora/Daten/");
}

TEST_F(ContactWindow, CopyEntriesPutTheAddressesOnTheClipboard)
{
    TContactForm form;
    form.Fill();
    const std::pair<QAction*, std::string> cases[] = {
        {form.copyURL1, CoreText(67)},
        {form.copyMail1, CoreText(68)},
        {form.copyAddress, ContactPostalAddress()},
    };
    for (const auto& [action, expected] : cases) {
        // Cleared before each entry, so a text left by the previous one cannot pass for the
        // result.
        QGuiApplication::clipboard()->clear();
        action->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected) << action->text().toStdString();
    }
}

TEST_F(ContactWindow, LabelsOpenTheWebAndMailAddressesUnlessWebLinksAreOff)
{
    TContactForm form;
    form.Fill();
    form.show();
    QTest::mouseClick(form.wwwLabel, Qt::LeftButton);
    QTest::mouseClick(form.MailLabel, Qt::LeftButton);
    // The web address is opened as it stands, while the mail address gets mailto: in front, so
    // that the desktop opens it as a new message.
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + CoreText(67), "open mailto:" + CoreText(68)}));
    EXPECT_TRUE(form.wwwLabel->isEnabled());
    EXPECT_TRUE(form.MailLabel->isEnabled());
    EXPECT_TRUE(dialogs.requests().empty());

    calls.clear();
    // With web links off, a click opens nothing and shows one message that contains the address,
    // so the user can still read it.
    WebLinksAllowed = false;
    QTest::mouseClick(form.wwwLabel, Qt::LeftButton);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find(CoreText(67)), std::string::npos) << dialogs.last().text;
}

TEST_F(ContactWindow, FolderButtonsShowTheTrimmedPathsThroughTheDesktop)
{
    TContactForm form;
    form.Fill();
    // Blanks at both ends, as a user's path could have them; the recorded call must show the path
    // without them but with its closing slash.
    form.DataDirEd->setText(QStringLiteral("  /srv/clavora/Daten/ "));
    form.OpenDataFolderBtn->click();
    form.OpenPgmFolderBtn->click();
    // The data folder is opened as a folder, but the program path is a file, so it is shown
    // selected in its folder.
    EXPECT_EQ(calls, (std::vector<std::string>{"folder /srv/clavora/Daten/", "select /opt/Olvar/Clavora/clavora"}));
}

// The window is made for each showing, runs modally (the logout can close it) and is gone afterwards.
TEST_F(ContactWindow, ShowingRunsModallyAndFreesTheWindow)
{
    QPointer<TContactForm> shown;
    std::string version;
    // ShowContactWindow returns only when the window is closed, so the step that looks at it and
    // closes it is queued first and runs in the modal loop.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<TContactForm*>(trackedModalForm());
        ASSERT_FALSE(shown.isNull());
        // The text is copied into a string, because the label no longer exists when it is
        // compared.
        version = text(shown->VersionLabel);
        shown->Button1->click();
    });
    ShowContactWindow();
    EXPECT_EQ(version, "Programm Stand: 2024-04b");
    // A QPointer turns null when its object is destroyed, so this proves that the window was
    // deleted and not just hidden.
    EXPECT_TRUE(shown.isNull());
}

} // namespace
