/*
 * Opens message boxes, task dialogs and input boxes against a scripted host, which hands back
 * queued answers and records each request for inspection. The free functions under test reach
 * their texts through the global gLngEnv and their dialogs through the installed host, so both are
 * swapped in before a box opens and put back afterwards. An answer has to be queued before the
 * call that consumes it, and host.last() describes the latest box only. The last test uses the
 * shipped language file instead of the small tables written here.
 */
#include "foundation/MsgDlgUnit.h"

#include "foundation/LngUnit.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace
{

// French with long words, to see the buttons widen and which source language every translation starts from.
constexpr std::string_view kFrench = "DE=Abbrechen\r\nFR=Annullieren!\r\n\r\n"
                                     "DE=Ja\r\nFR=Oui\r\n\r\n"
                                     "EN=Confirm\r\nFR=Confirmer\r\n\r\n"
                                     "EN=Information\r\nFR=Renseignement\r\n\r\n"
                                     "DE=Datei nicht gefunden:\r\nFR=Fichier introuvable :\r\n\r\n"
                                     "DE=Eingabe\r\nFR=Saisie\r\n\r\n"
                                     "DE=Abbruch\r\nFR=Interrompre\r\n\r\n"
                                     "EN=Ok\r\nFR=D'accord\r\n\r\n"
                                     "// ID=42\r\nDE=Zeile 1#13#Zeile 2\r\n";
constexpr TLngId kFrenchId = 12;

class MsgDlg : public testing::Test
{
protected:
    // The body runs after the members are built, so the global never points at an unfinished
    // environment. The destructor body likewise restores it before m_env is destroyed.
    MsgDlg() : m_savedEnv(gLngEnv) { gLngEnv = &m_env; }
    ~MsgDlg() override { gLngEnv = m_savedEnv; }

    void useFrench()
    {
        m_env.addFromText(kFrench);
        m_env.setCurrentLanguage(kFrenchId);
    }

    // The button fields worth comparing, with equality and a stream operator so that a failed
    // expectation prints readable captions and widths.
    struct ButtonView {
        int result;
        std::string caption;
        int extraWidth;
        bool operator==(const ButtonView&) const = default;
    };
    static std::vector<ButtonView> buttons(const TDialogRequest& r)
    {
        std::vector<ButtonView> out;
        for (const TDialogButton& b : r.buttons)
            out.push_back({b.modalResult, b.caption, b.extraWidth});
        return out;
    }
    friend std::ostream& operator<<(std::ostream& os, const ButtonView& b)
    {
        return os << "{" << b.result << ", " << b.caption << ", " << b.extraWidth << "}";
    }

    TLngEnvironment m_env; // no language files: every text stays German (or English) as written
    TLngEnvironment* m_savedEnv;
    TScriptedDialogHost host;
    // Declared after host because it holds its address: members are destroyed in reverse order, so
    // the scope ends while the host still exists.
    TScopedDialogHost scope{&host};
};

} // namespace

TEST_F(MsgDlg, WrappersChooseKindAndButtonsInGerman)
{
    struct Case {
        int (*wrapper)(std::string_view);
        TMsgDlgType kind;
        std::string caption;
        std::vector<ButtonView> buttons;
    };
    // The last number is the extra button width. It grows by 20 for each character beyond eight,
    // so Abbrechen with 9 characters gets 20 and the short captions get 0.
    const std::vector<Case> cases = {
        {showInfo, TMsgDlgType::Information, "Information", {{mrOk, "OK", 0}}},
        {showWarning, TMsgDlgType::Warning, "Warning", {{mrOk, "OK", 0}}},
        {showError, TMsgDlgType::Error, "Error", {{mrOk, "OK", 0}}},
        {askYesNo, TMsgDlgType::Confirmation, "Confirm", {{mrYes, "Ja", 0}, {mrNo, "Nein", 0}}},
        {askYesCancel, TMsgDlgType::Confirmation, "Confirm", {{mrYes, "Ja", 0}, {mrCancel, "Abbrechen", 20}}},
        {askOkCancel, TMsgDlgType::Confirmation, "Confirm", {{mrOk, "OK", 0}, {mrCancel, "Abbrechen", 20}}},
        {askErrorYesCancel, TMsgDlgType::Error, "Error", {{mrYes, "Ja", 0}, {mrCancel, "Abbrechen", 20}}},
    };
    for (const Case& c : cases) {
        // mrCancel comes back even from boxes that offer no such button, which shows that the
        // wrappers return the host's result unchanged.
        host.answer(mrCancel);
        EXPECT_EQ(c.wrapper("Text\rzweite Zeile"), mrCancel);
        const TDialogRequest& r = host.last();
        EXPECT_EQ(r.style, TDialogStyle::MessageBox);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.caption, c.caption);
        EXPECT_EQ(r.text, "Text\rzweite Zeile");
        EXPECT_EQ(buttons(r), c.buttons) << c.caption;
    }
}

TEST_F(MsgDlg, TranslationRenamesCommonButtonsWidensLongOnesAndKeepsOthers)
{
    useFrench();
    TDialogRequest r;
    r.caption = "Confirm";
    // English captions of the common buttons are first replaced by the German source text and then
    // translated. No therefore ends as Nein, as the French table has no entry for it, while Retry
    // is left alone. Annullieren! has 12 characters, four beyond eight, hence 80.
    r.buttons = {{mrYes, "Yes", 0}, {mrCancel, "Cancel", 0}, {mrRetry, "Retry", 0}, {mrNo, "No", 0}};
    translateDialogButtons(r);
    EXPECT_EQ(r.caption, "Confirmer");
    const std::vector<ButtonView> expected = {
        {mrYes, "Oui", 0}, {mrCancel, "Annullieren!", 80}, {mrRetry, "Retry", 0}, {mrNo, "Nein", 0}};
    EXPECT_EQ(buttons(r), expected);
    EXPECT_EQ(msgDlgText(10), "Diese Meldung nicht mehr anzeigen");
    // An unknown text number gives an empty string, whereas text 10 merely lacks a French entry
    // and stays German.
    EXPECT_EQ(msgDlgText(99), "");
}

TEST_F(MsgDlg, WidthCountsCharactersNotBytes)
{
    m_env.addFromText("DE=OK\r\nFR=Übernehmen"); // 10 characters, 11 bytes
    m_env.setCurrentLanguage(kFrenchId);
    showInfo("x");
    // Two characters beyond eight make 40; counting bytes would give 60.
    EXPECT_EQ(host.last().buttons.at(0).extraWidth, 40);
}

TEST_F(MsgDlg, NumberedTextsAndMissingFile)
{
    useFrench();
    // Entry 42 has only a German line, so it is shown even in French, and its #13# stays literal
    // instead of becoming a line break.
    showInfoNumbered(42);
    EXPECT_EQ(host.last().text, "Zeile 1#13#Zeile 2");
    EXPECT_EQ(host.last().kind, TMsgDlgType::Information);
    // Number 7 is not in the table: the box still opens, with an empty text.
    showErrorNumbered(7);
    EXPECT_EQ(host.last().text, "");
    EXPECT_EQ(host.last().kind, TMsgDlgType::Error);
    showFileNotFound("/daten/Kunde.cvd");
    EXPECT_EQ(host.last().text, "Fichier introuvable :\r/daten/Kunde.cvd");
    EXPECT_EQ(host.last().kind, TMsgDlgType::Error);
}

TEST_F(MsgDlg, AskCustom3MapsButtonsToOneTwoThree)
{
    useFrench();
    // With no captions and no cancel button there is nothing to choose, so the result is 0 and the
    // host is never asked.
    EXPECT_EQ(askCustom3("nothing", "", "", "", false), 0);
    EXPECT_TRUE(host.requests().empty());

    // The result follows the caption's position, not the count of visible buttons: with the second
    // caption empty, the third still answers mrRetry and yields 3. Closing the box yields 0.
    for (auto [answer, expected] : {std::pair{mrYes, 1}, {mrRetry, 3}, {mrNone, 0}}) {
        host.answer(answer);
        EXPECT_EQ(askCustom3("Wie weiter?", "Erstes Wort", "", "Drittes Wort", false), expected);
    }
    const TDialogRequest& r = host.last();
    EXPECT_EQ(r.kind, TMsgDlgType::Confirmation);
    EXPECT_EQ(r.caption, "Confirmer");
    // Drittes Wort has 12 characters but no extra width; captions passed in by the caller are not
    // widened here.
    EXPECT_EQ(buttons(r), (std::vector<ButtonView>{{mrYes, "Erstes Wort", 0}, {mrRetry, "Drittes Wort", 0}}));

    // Both answers are queued up front and used in order: the first call below gets mrCancel and
    // returns 0, the second gets mrNo and returns 2.
    host.answer(mrCancel);
    host.answer(mrNo);
    EXPECT_EQ(askCustom3("?", "a", "b", "", true), 0);
    EXPECT_EQ(buttons(host.last()),
              (std::vector<ButtonView>{{mrYes, "a", 0}, {mrNo, "b", 0}, {mrCancel, "Interrompre", 0}}));
    EXPECT_EQ(askCustom3("?", "a", "b", "", true), 2);
}

TEST_F(MsgDlg, TaskDialog3CaptionsButtonsAndResults)
{
    host.answer(mrYes);
    EXPECT_EQ(taskDialog3(nullptr, "Nur Info", "Weiter", "", "", false), 1);
    const TDialogRequest& info = host.last();
    EXPECT_EQ(info.style, TDialogStyle::TaskDialog);
    // A single button without cancel makes the dialog a plain notice; a second button or a cancel
    // button turns the caption into the question form, as the cases below show.
    EXPECT_EQ(info.caption, " Info");
    EXPECT_FALSE(info.showIcon);
    EXPECT_EQ(buttons(info), (std::vector<ButtonView>{{mrYes, "Weiter", 0}}));
    // The one queued answer was used up by the first call, so this box counts as closed.
    EXPECT_EQ(taskDialog3(nullptr, "Nur Info", "Weiter", "", "", false), 0); // closed

    host.answer(mrRetry);
    EXPECT_EQ(taskDialog3(nullptr, "Frage", "Eins", "", "Drei", true), 3);
    EXPECT_EQ(host.last().caption, " Confirm");
    EXPECT_EQ(buttons(host.last()),
              (std::vector<ButtonView>{{mrYes, "Eins", 0}, {mrRetry, "Drei", 0}, {mrCancel, "Abbrechen", 0}}));
    host.answer(mrNo);
    EXPECT_EQ(taskDialog3(nullptr, "Frage", "Eins", "Zwei", "", false), 2);
    EXPECT_EQ(host.last().caption, " Confirm");

    useFrench();
    (void)taskDialog3(nullptr, "Frage", "Eins", "", "", true);
    EXPECT_EQ(buttons(host.last()), (std::vector<ButtonView>{{mrYes, "Eins", 0}, {mrCancel, "Annullieren!", 0}}));
    taskInfoNumbered(nullptr, 42);
    EXPECT_EQ(host.last().text, "Zeile 1#13#Zeile 2");
    // The notice's only button carries mrYes, and its caption comes from the EN=Ok entry.
    EXPECT_EQ(buttons(host.last()), (std::vector<ButtonView>{{mrYes, "D'accord", 0}}));
}

TEST_F(MsgDlg, InputDialogPadsThePromptAndChangesOnlyAnEditableValue)
{
    useFrench();
    std::string value = "alt";
    host.answer(mrOk, "neu");
    EXPECT_TRUE(inputDialog("Bemerkung", value, true));
    EXPECT_EQ(value, "neu");
    const TDialogRequest& r = host.last();
    // The prompt is padded with blanks to 40 characters, here 9 plus 31, and three line breaks
    // follow.
    EXPECT_EQ(r.text, "Bemerkung" + std::string(31, ' ') + "\r\r\r");
    EXPECT_EQ(r.caption, "Saisie");
    EXPECT_TRUE(r.hasEdit);
    EXPECT_FALSE(r.editReadOnly);
    EXPECT_EQ(r.editValue, "alt");
    EXPECT_EQ(r.buttons.size(), 2u);

    // The host does return an edited text, but cancelling must leave the caller's value as it was.
    host.answer(mrCancel, "verworfen");
    EXPECT_FALSE(inputDialog("Bemerkung", value, true));
    EXPECT_EQ(value, "neu");

    // A read-only box still returns true on OK, yet drops the edited text. It also changes the
    // caption and offers OK alone.
    host.answer(mrOk, "geändert");
    EXPECT_TRUE(inputDialog("Bemerkung", value, false));
    EXPECT_EQ(value, "neu");
    EXPECT_TRUE(host.last().editReadOnly);
    EXPECT_EQ(host.last().caption, "Renseignement");
    EXPECT_EQ(buttons(host.last()), (std::vector<ButtonView>{{mrOk, "OK", 0}}));
}

TEST_F(MsgDlg, PaddingCountsCharactersAndLongPromptsGetOnlyLineBreaks)
{
    const std::string umlauts = "Größe"; // 5 characters, 7 bytes
    std::string value;
    inputDialog(umlauts, value, true);
    // 5 characters plus 35 blanks make 40; counting the 7 bytes would add only 33.
    EXPECT_EQ(host.last().text, umlauts + std::string(35, ' ') + "\r\r\r");

    // At 45 characters the prompt is already past the padding width, so no blanks are added.
    const std::string longPrompt(45, 'p');
    showCopyableText(longPrompt, "C:\\Daten\\Kunde.cvd");
    EXPECT_EQ(host.last().text, longPrompt + "\r\r\r");
    EXPECT_EQ(host.last().editValue, "C:\\Daten\\Kunde.cvd");
    EXPECT_TRUE(host.last().editReadOnly);
}

TEST_F(MsgDlg, DontShowAgainAnswersTheCheckBox)
{
    // The third argument is the state of the check box, which becomes the function's return value.
    host.answer(mrOk, "", true);
    EXPECT_TRUE(showInfoWithDontShowAgain("Hinweis"));
    EXPECT_EQ(host.last().checkBoxCaption, "Diese Meldung nicht mehr anzeigen");
    EXPECT_EQ(host.last().text, "Hinweis" + std::string(33, ' ') + "\r\r\r");
    host.answer(mrOk, "", false);
    EXPECT_FALSE(showInfoWithDontShowAgain("Hinweis"));
}

TEST(MsgDlgWithoutHost, BoxesAnswerAsClosed)
{
    // With no host installed a question returns mrNone, and an input box returns false without
    // touching the value.
    TScopedDialogHost none(nullptr);
    EXPECT_EQ(askYesNo("Weiter?"), mrNone);
    std::string value = "x";
    EXPECT_FALSE(inputDialog("Name", value, true));
    EXPECT_EQ(value, "x");
}

namespace
{

// The captions of the boxes with the shipped language file: a German station reads no English title.
TEST(MsgDlgShippedTexts, CaptionsFollowTheLanguageShown)
{
    struct Case {
        const char* box;
        // Wraps functions with different parameters and results in one shape, so a single loop can
        // open them all.
        std::function<void()> show;
        const char* german;
        const char* english;
    };
    const std::vector<Case> cases = {
        {"askYesNo", [] { askYesNo("?"); }, "Best\xC3\xA4tigung", "Confirm"},
        {"askYesCancel", [] { askYesCancel("?"); }, "Best\xC3\xA4tigung", "Confirm"},
        {"askOkCancel", [] { askOkCancel("?"); }, "Best\xC3\xA4tigung", "Confirm"},
        {"askCustom3", [] { askCustom3("?", "a", "b", "", true); }, "Best\xC3\xA4tigung", "Confirm"},
        {"taskDialog3 question", [] { taskDialog3(nullptr, "?", "a", "", "", true); }, " Best\xC3\xA4tigung",
         " Confirm"},
        {"taskInfo", [] { taskInfo(nullptr, "!"); }, " Info", " Info"},
        {"showInfo", [] { showInfo("!"); }, "Informationen", "Information"},
        {"showWarning", [] { showWarning("!"); }, "Warnung", "Warning"},
        {"showError", [] { showError("!"); }, "Fehler", "Error"},
    };
    TLngEnvironment env;
    // ASSERT_TRUE leaves the test on failure, so it has to come before gLngEnv is redirected to
    // the local environment.
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    TLngEnvironment* savedEnv = gLngEnv;
    gLngEnv = &env;
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    for (const TLngId language : {lngGerman, lngEnglish}) {
        env.switchLanguage(language, lngEnglish);
        for (const Case& c : cases) {
            c.show();
            EXPECT_EQ(host.last().caption, language == lngGerman ? c.german : c.english) << c.box;
        }
    }
    // Restored by hand because no fixture does it here, and env dies at the end of this test. The
    // loop uses EXPECT_EQ, which carries on after a mismatch, so this line is still reached.
    gLngEnv = savedEnv;
}

} // namespace
