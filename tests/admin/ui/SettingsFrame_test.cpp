// The settings window's controls: the page list and password rules follow the settings right, the templates flag
// opens "Druckvorlagen", filling the page changes no option, and the holder words' "Ok" stores the chosen words.
#include "tests/admin/AdminFixture.h"

#include "admin/ui/SettingsUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "platform/FileLock.h"
#include "shell/PrintTemplates.h"
#include "shell/ProgramFiles.h"
#include "shell/Services.h"
#include "store/AccessProtectUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace
{

using namespace admintest;

// The frame is built together with the fixture object, before SetUp() has run, so a test must call
// LoadSettings() or ShowSettingsFrame() before it looks at filled controls.
class SettingsFrameTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // gPgmSet is global to the program: the copy goes back in TearDown(), or the next test
        // would inherit this folder.
        m_savedPgmSet = gPgmSet;
        gPgmSet.dataPath = folder();
        testsupport::writeFileBytes(folder() + std::string(kSettingsFileName), "");
        resetSettingsStores();
        shellSession().LoggedIn = true;
    }
    void TearDown() override
    {
        // The clicks on the web links box change this global, so it is set back to true for the
        // tests that follow.
        WebLinksAllowed = true;
        resetSettingsStores();
        gPgmSet = m_savedPgmSet;
        AdminFixture::TearDown();
    }
    TSettingsFrame frame;

private:
    TPgmSet m_savedPgmSet;
};

TEST_F(SettingsFrameTest, WithoutTheSettingsRightOnlyTheFirstPageIsShownAndTheRulesAreReadOnly)
{
    gUserAuth->Levels[UserCanSettings] = UaNo;
    // The flag asks for the templates page, but the missing right outranks it: the first page
    // stays.
    frame.LoadSettings(true);
    EXPECT_FALSE(frame.ListBox->isEnabled());
    EXPECT_EQ(frame.PageControl->currentIndex(), TSettingsFrame::pgInfo);
    for (QLineEdit* rule : frame.PasswordEds)
        EXPECT_TRUE(rule->isReadOnly());
}

TEST_F(SettingsFrameTest, TheTemplatesFlagShowsTheTemplatesPage)
{
    frame.LoadSettings(true);
    EXPECT_TRUE(frame.ListBox->isEnabled());
    EXPECT_EQ(frame.PageControl->currentIndex(), TSettingsFrame::pgTemplates);
    // A row of the list is also the page's index, which is why one constant serves for both.
    frame.ListBox->setCurrentRow(TSettingsFrame::pgOther);
    EXPECT_EQ(frame.PageControl->currentIndex(), TSettingsFrame::pgOther);
}

TEST_F(SettingsFrameTest, FillingThePageStoresNoOptionAndAClickStoresAtOnce)
{
    WebLinksAllowed = false;
    frame.LoadSettings(false);
    EXPECT_FALSE(frame.WebLinksCheck->isChecked());
    // The box was filled unchecked, and unchecked is stored as "0" further down. An empty value
    // here therefore shows that filling was not taken for a click.
    EXPECT_EQ(getSettingValue(1, "WebLinks"), "") << "nothing written while filling";
    EXPECT_FALSE(frame.PersonsTermTakeBtn->isEnabled());
    // From false, the first click gives true, which reads back as an empty value; the second gives
    // false, which reads back as "0". The stores are reset before each reading, so the result does
    // not rest on what they still held.
    frame.WebLinksCheck->click();
    resetSettingsStores();
    EXPECT_EQ(getSettingValue(1, "WebLinks"), "");
    frame.WebLinksCheck->click();
    resetSettingsStores();
    EXPECT_EQ(getSettingValue(1, "WebLinks"), "0");
}

TEST_F(SettingsFrameTest, OkStoresTheChosenHolderWords)
{
    frame.LoadSettings(false);
    // A changed choice enables "Ok", which was off after filling; storing the words turns it off
    // again.
    frame.PersonsTermCombo->setCurrentIndex(1);
    frame.PersonsDeptTermCombo->setCurrentIndex(2);
    ASSERT_TRUE(frame.PersonsTermTakeBtn->isEnabled());
    frame.PersonsTermTakeBtn->click();
    resetSettingsStores();
    EXPECT_EQ(getSettingValue(1, "PersonsTerm"), "Mieter");
    EXPECT_EQ(getSettingValue(1, "PersonsDeptTerm"), "Kunden-Nr.");
    EXPECT_FALSE(frame.PersonsTermTakeBtn->isEnabled());
}

TEST_F(SettingsFrameTest, TheClosingStepTakesTheControlsValues)
{
    frame.LoadSettings(false);
    frame.PasswordEds[0]->setText("10");
    // The page is picked by its data value, not by its row: the stored "stic" is that same 5,
    // wherever the entry stands in the list.
    frame.StartPageCombo->setCurrentIndex(frame.StartPageCombo->findData(5));
    ASSERT_TRUE(frame.SaveSettings());
    // Read through a second opening of the database, so that a value held just in db would not
    // pass.
    auto other = reopened();
    const std::int32_t settings = other->findSettingsRecord();
    EXPECT_EQ(other->getField(settings, "PwLen"), "10");
    EXPECT_EQ(other->getIniValue(settings, "stic"), "5");
}

TEST_F(SettingsFrameTest, ARefusedSaveModeLeavesTheBoxAsItWas)
{
    frame.LoadSettings(false);
    ASSERT_FALSE(frame.SaveWithoutBakCheck->isChecked());
    {
        // The inner block bounds the life of the foreign lock: it is held during the click and
        // gone before the checks.
        FileLock other;
        ASSERT_EQ(other.acquire(db.writeAccess()->lockFilePath()), LockOutcome::Acquired);
        // click() ticks the box before its handler can refuse, so the handler has to untick it
        // again.
        frame.SaveWithoutBakCheck->click();
    }
    EXPECT_FALSE(frame.SaveWithoutBakCheck->isChecked());
    EXPECT_FALSE(db.useDirectSave());
    EXPECT_EQ(errors().size(), 1u);
}

// After the template editor the lists are filled again: each keeps the template chosen in it.
TEST_F(SettingsFrameTest, TheTemplateListsKeepTheTemplateInUse)
{
    class TTemplates : public IPrintTemplates
    {
    public:
        TTemplateChoices TemplatesOf(std::uint8_t, int) override
        {
            return {{"Eigene A", "Eigene B", "Eigene C"}, {11, 12, 13}};
        }
        void EditTemplate(std::uint8_t, int, std::int32_t templateId, const std::string&) override
        {
            edited = templateId;
        }
        std::int32_t edited = 0;
    } templates;
    // Declared after the stub, the registration is destroyed first and cannot outlive the object
    // it points to.
    const TScopedService<IPrintTemplates> installed(&templates);
    frame.LoadSettings(true);
    auto* list = frame.TemplatesPage->findChild<QComboBox*>("TemplateList3");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 0);
    // Row 1 carries the id 12. The button must hand 12 to the editor, and the refilled list must
    // find 12 again instead of falling back to row 0.
    list->setCurrentIndex(1);
    frame.TemplatesPage->findChild<QPushButton*>("TemplateBtn3")->click();
    EXPECT_EQ(templates.edited, 12);
    EXPECT_EQ(list->currentData().toInt(), 12);
    EXPECT_EQ(frame.TemplatesPage->findChild<QComboBox*>("TemplateList2")->currentIndex(), 0);
}

// The template editor runs in the main window: the settings window steps aside for it and comes back, still running,
// with its lists filled again. Hidden the ordinary way it ended on the spot and came back without a loop behind it,
// blocking every other window.
TEST_F(SettingsFrameTest, TheWindowComesBackAfterTheTemplateEditorAndRunsOn)
{
    class TTemplates : public IPrintTemplates
    {
    public:
        TTemplateChoices TemplatesOf(std::uint8_t, int) override { return {{"Eigene A"}, {11}}; }
        void EditTemplate(std::uint8_t, int, std::int32_t, const std::string&) override
        {
            // The flag starts as true, so an editor that was not called at all fails the test too.
            shownWhileEditing = settingsFrame() && settingsFrame()->isVisible();
            // The editor's own loop.
            QEventLoop loop;
            // quit() has no effect on a loop that is not running yet, so it is queued to act
            // inside exec().
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
        bool shownWhileEditing = true;
    } templates;
    const TScopedService<IPrintTemplates> installed(&templates);
    QObject context;
    bool backAndRunning = false;
    // Queued beforehand, because ShowSettingsFrame() returns only once the window is closed.
    QTimer::singleShot(0, &context, [&] {
        settingsFrame()->TemplatesPage->findChild<QPushButton*>("TemplateBtn1")->click();
        // This waits for another turn of the loop after the click has returned, when the window
        // must be visible and modal again; reject() then lets ShowSettingsFrame() return.
        QTimer::singleShot(0, &context, [&] {
            TSettingsFrame* shown = settingsFrame();
            backAndRunning = shown && shown->isVisible() && shown->isModal();
            if (shown)
                shown->reject();
        });
    });
    ShowSettingsFrame(1);
    EXPECT_FALSE(templates.shownWhileEditing);
    EXPECT_TRUE(backAndRunning);
}

} // namespace
