// Forms and frames shown in the language of the loaded files, switched at run time.
#include "foundation/LngUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/LngCaptions.h"
#include "foundation/ui/ParentLookup.h"

#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{

// Checks that captions of a form follow the language environment when it switches between German
// and English, and that text typed by the user does not. A guard puts a fresh environment with
// German as the user's language into the globals for the length of one test, then restores them.
// Tests load the fixture, build a sample form with German captions, register it, switch, and
// compare its texts with two expected lists. The guard is declared before the form, so the form
// and its translators go first, while their environment still exists. Later tests cover the
// language menu, setters without a form, and button kinds.
class ScopedLanguages
{
public:
    // The initialisers copy the old globals before the body overwrites them, so the saved values
    // are those of the surrounding program.
    ScopedLanguages() : m_savedEnv(gLngEnv), m_savedUser(gUserLangId), m_savedSub(gUserSubLangId)
    {
        gLngEnv = m_env.get();
        gUserLangId = lngGerman;
        gUserSubLangId = 1;
    }
    // This body runs before the members are destroyed, so the global pointer has left the private
    // environment by the time that is freed.
    ~ScopedLanguages()
    {
        gLngEnv = m_savedEnv;
        gUserLangId = m_savedUser;
        gUserSubLangId = m_savedSub;
    }
    TLngEnvironment& env() { return *m_env; }
    // Returns void because a gtest ASSERT needs it. A failed load ends this helper only; the
    // calling test goes on.
    void loadForms()
    {
        ASSERT_NE(m_env->loadFile(testsupport::fixturePath("foundation/lng/forms.lng"), false), nullptr);
    }

private:
    std::unique_ptr<TLngEnvironment> m_env = std::make_unique<TLngEnvironment>();
    TLngEnvironment* m_savedEnv;
    TLngId m_savedUser;
    std::uint16_t m_savedSub;
};

// A window as views build them: German captions everywhere, a frame of its own inside.
struct KeyForm {
    QMainWindow window;
    QMenu* fileMenu;
    QAction* openAction;
    QLabel* quantityLabel;
    QPushButton* saveButton;
    QLineEdit* userEdit;
    QPlainTextEdit* memo;
    QTabWidget* tabs;
    QWidget* keysPage;
    QWidget* frame;
    QLabel* frameLabel;
    QLabel* questionLabel;
    QLabel* letterLabel;

    // The window is a member held by value and owns what is built here through Qt parents, so the
    // raw pointers are for access only and die with the window.
    KeyForm()
    {
        window.setWindowTitle(QStringLiteral("Fenster"));
        fileMenu = window.menuBar()->addMenu(QStringLiteral("&Datei"));
        openAction = fileMenu->addAction(QStringLiteral("&Öffnen"));
        openAction->setStatusTip(QStringLiteral("Hinweis"));
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        quantityLabel = new QLabel(QStringLiteral("Anzahl:"), central);
        saveButton = new QPushButton(QStringLiteral("Speichern"), central);
        saveButton->setToolTip(QStringLiteral("Hinweis"));
        // The content is a word the fixture could translate, so an unchanged "Anzahl" in English
        // shows that the edit's text is left out on purpose. Its tooltip is a caption and does
        // change.
        userEdit = new QLineEdit(QStringLiteral("Anzahl"), central);
        userEdit->setToolTip(QStringLiteral("Hinweis"));
        memo = new QPlainTextEdit(QStringLiteral("Speichern"), central);
        tabs = new QTabWidget(central);
        // Made without a parent: addTab hands the page to the tab widget. The caption "Schlüssel"
        // belongs to the tab, not to the page, which is why it is read with tabText(0).
        keysPage = new QWidget();
        tabs->addTab(keysPage, QStringLiteral("Schlüssel"));
        frame = new QWidget(central);
        // Must come before the form is registered: the mark gives this widget a translator of its
        // own, which then holds frameLabel instead of the window's translator.
        markAsFrame(frame);
        frameLabel = new QLabel(QStringLiteral("Neu"), frame);
        questionLabel = new QLabel(QStringLiteral("?"), central);
        letterLabel = new QLabel(QStringLiteral("X"), central);
        for (QWidget* w : std::initializer_list<QWidget*>{quantityLabel, saveButton, userEdit, memo, tabs, frame,
                                                          questionLabel, letterLabel})
            layout->addWidget(w);
        window.setCentralWidget(central);
    }

    // The order of these 14 texts is the order of kGerman and kEnglish. A new caption has to be
    // added at the same position in all three, or every comparison after it shifts.
    std::vector<QString> captions() const
    {
        return {window.windowTitle(),  fileMenu->title(),   openAction->text(),    openAction->statusTip(),
                quantityLabel->text(), saveButton->text(),  saveButton->toolTip(), userEdit->text(),
                userEdit->toolTip(),   memo->toPlainText(), tabs->tabText(0),      frameLabel->text(),
                questionLabel->text(), letterLabel->text()};
    }
};

// Decodes as UTF-8 so that the umlauts compare equal to the QStringLiteral captions of the form.
std::vector<QString> qs(std::initializer_list<const char*> texts)
{
    std::vector<QString> result;
    for (const char* t : texts)
        result.push_back(QString::fromUtf8(t));
    return result;
}

const std::vector<QString> kGerman = qs({"Fenster", "&Datei", "&Öffnen", "Hinweis", "Anzahl:", "Speichern", "Hinweis",
                                         "Anzahl", "Hinweis", "Speichern", "Schlüssel", "Neu", "?", "X"});
// Two entries stay German by intent: index 7, "Anzahl", is the line edit's content and index 9,
// "Speichern", is the memo's. The same word at index 5 is a button caption and becomes "Save".
const std::vector<QString> kEnglish = qs({"Window", "&File", "&Open", "Hint", "Quantity:", "Save", "Hint", "Anzahl",
                                          "Hint", "Speichern", "Keys", "New", "?", "Y"});

} // namespace

TEST(FormTranslation, SwitchesToEnglishAndBack)
{
    ScopedLanguages languages;
    languages.loadForms();
    KeyForm form;
    TFormTranslator* translator = lngRegisterForm(&form.window);
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(form.captions(), kGerman); // the user's language is German
    EXPECT_TRUE(translator->isTopLevel());

    languages.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(form.captions(), kEnglish);
    EXPECT_EQ(translator->shownLanguage(), lngEnglish);

    // Already shown in English: a second switch to English touches nothing.
    form.saveButton->setText(QStringLiteral("changed meanwhile"));
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(form.saveButton->text(), QStringLiteral("changed meanwhile"));
    // Puts back the caption the translator had shown, so the last comparison with kGerman starts
    // from a form nobody has altered.
    form.saveButton->setText(QStringLiteral("Save"));

    // The frame's controls belong to the frame's own translator.
    TFormTranslator* frameTranslator = lngFindFormTranslator(form.frame);
    ASSERT_NE(frameTranslator, nullptr);
    EXPECT_FALSE(frameTranslator->isTopLevel());
    EXPECT_NE(frameTranslator->findInfo(form.frameLabel), nullptr);
    // The window's translator must not know the label as well, or two translators would be
    // responsible for one control.
    EXPECT_EQ(translator->findInfo(form.frameLabel), nullptr);
    EXPECT_EQ(lngTranslatorOfControl(form.frameLabel), frameTranslator);

    languages.env().switchLanguage(lngGerman, lngEnglish);
    EXPECT_EQ(form.captions(), kGerman);
}

TEST(FormTranslation, UserTextNeverTranslated)
{
    ScopedLanguages languages;
    languages.loadForms();
    // Switching before the form exists makes registration itself do the translating: the German
    // design captions are English right after lngRegisterForm, with no further switch.
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    KeyForm form;
    lngRegisterForm(&form.window);
    EXPECT_EQ(form.captions(), kEnglish);

    // Both new texts have translations ("Save" and "Quantity"), so a translator that touched user
    // input would be caught. The switches below go through both directions.
    form.userEdit->setText(QStringLiteral("Speichern")); // typed by the user meanwhile
    form.memo->setPlainText(QStringLiteral("Anzahl"));
    languages.env().switchLanguage(lngGerman, lngEnglish);
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(form.userEdit->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(form.memo->toPlainText(), QStringLiteral("Anzahl"));
}

TEST(FormTranslation, CaptionSetLaterFollowsEverySwitch)
{
    ScopedLanguages languages;
    languages.loadForms();
    KeyForm form;
    lngRegisterForm(&form.window);
    languages.env().switchLanguage(lngEnglish, lngEnglish);

    // The last argument names the language the text is written in, not the one to show. "Neu" is
    // given as German while English is shown, so the label reads "New" at once.
    lngSetCaption(form.quantityLabel, "Neu", lngGerman);
    EXPECT_EQ(form.quantityLabel->text(), QStringLiteral("New"));
    lngSetCaption(form.saveButton, "Unbekannt", lngGerman); // no translation: shown as it is
    EXPECT_EQ(form.saveButton->text(), QStringLiteral("Unbekannt"));
    lngSetCaption(form.openAction, "Abbrechen", lngGerman);
    EXPECT_EQ(form.openAction->text(), QStringLiteral("Cancel"));
    // The caption is set on the page but appears on its tab. As it is given in English, it has to
    // be traced back to its German counterpart for the next switch, which shows "Abbrechen".
    lngSetCaption(form.keysPage, "Cancel", lngCurrent); // in the current language, English
    EXPECT_EQ(form.tabs->tabText(0), QStringLiteral("Cancel"));

    languages.env().switchLanguage(lngGerman, lngEnglish);
    EXPECT_EQ(form.quantityLabel->text(), QStringLiteral("Neu"));
    EXPECT_EQ(form.saveButton->text(), QStringLiteral("Unbekannt"));
    EXPECT_EQ(form.openAction->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(form.tabs->tabText(0), QStringLiteral("Abbrechen"));
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(form.quantityLabel->text(), QStringLiteral("New"));

    lngSetCaption(&form.window, "Speichern", lngGerman); // the window's own title
    EXPECT_EQ(form.window.windowTitle(), QStringLiteral("Save"));
    languages.env().switchLanguage(lngGerman, lngEnglish);
    EXPECT_EQ(form.window.windowTitle(), QStringLiteral("Speichern"));
    // Back to English first, so that the final caption below is set where an ordinary German "Neu"
    // would turn into "New".
    languages.env().switchLanguage(lngEnglish, lngEnglish);

    // Replaces the earlier translatable caption of the same label; from here on neither direction
    // of the switch may change it.
    lngSetCaption(form.quantityLabel, "Neu", lngFinal);
    languages.env().switchLanguage(lngGerman, lngEnglish);
    EXPECT_EQ(form.quantityLabel->text(), QStringLiteral("Neu"));
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(form.quantityLabel->text(), QStringLiteral("Neu")); // final stays
}

TEST(FormTranslation, FormMadeBeforeTheFileIsLoaded)
{
    ScopedLanguages languages;
    KeyForm form;
    // The form has to be remembered even though no file is loaded, since nothing registers it
    // again before the switch below.
    lngRegisterForm(&form.window); // nothing to translate with yet
    EXPECT_EQ(form.captions(), kGerman);
    languages.loadForms();
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(form.captions(), kEnglish);
}

TEST(FormTranslation, TranslatorGoesWithItsForm)
{
    ScopedLanguages languages;
    languages.loadForms();
    {
        KeyForm form;
        lngRegisterForm(&form.window);
        lngRegisterForm(&form.window); // once only
        languages.env().switchLanguage(lngEnglish, lngEnglish);
        // A second registration of the same window adds nothing: without that rule the count would
        // be higher than 2.
        EXPECT_EQ(languages.env().formTranslatorCount(), 2); // the window and its frame
    }
    // The inner block has destroyed the form, and both translators must have left the environment
    // with it, or the next switch would reach deleted widgets.
    EXPECT_EQ(languages.env().formTranslatorCount(), 0);
    languages.env().switchLanguage(lngGerman, lngEnglish); // nothing left to translate, no crash
}

TEST(FormTranslation, ForgottenControlStartsAfresh)
{
    ScopedLanguages languages;
    languages.loadForms();
    KeyForm form;
    TFormTranslator* translator = lngRegisterForm(&form.window);
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    ASSERT_NE(translator->findInfo(form.saveButton), nullptr);
    // Done before the delete: a new control may get the same address, and an entry left behind
    // would then be taken for the new button's.
    lngForgetControl(form.saveButton);
    EXPECT_EQ(translator->findInfo(form.saveButton), nullptr);
    delete form.saveButton;
    auto* again = new QPushButton(QStringLiteral("Speichern"), form.window.centralWidget());
    // German comes first because English is already shown and a switch to the shown language
    // touches nothing. The new button is found below the registered window without being
    // registered itself.
    languages.env().switchLanguage(lngGerman, lngEnglish);
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    EXPECT_EQ(again->text(), QStringLiteral("Save"));
}

TEST(LanguageMenu, ListsLoadedLanguagesAndSwitchesAtRunTime)
{
    ScopedLanguages languages;
    languages.loadForms();
    KeyForm form;
    QMenu* languageMenu = form.window.menuBar()->addMenu(QStringLiteral("Sprache"));
    // Registered after the menu was added, so its title "Sprache" is among the captions that are
    // translated.
    lngRegisterForm(&form.window);

    int clicks = 0;
    auto apply = [&](const TRootLanguage* lang) {
        ++clicks;
        languages.env().switchLanguage(lngResolveEnglish(lang->id), lngEnglish);
    };
    lngFillLanguageMenu(languageMenu, false, apply);
    lngFillLanguageMenu(languageMenu, false, apply); // refilled, not doubled
    const QList<QAction*> items = languageMenu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Deutsch (German)"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("English"));
    EXPECT_EQ(lngLanguageOfMenuItem(items[1])->id, lngEnglish);
    EXPECT_EQ(lngLanguageOfMenuItem(items[1])->code, "EN");

    // Runs the whole path: the menu item calls apply, which switches the environment, which
    // translates the registered form.
    items[1]->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form.captions(), kEnglish);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Deutsch (German)")); // menu captions are final
    EXPECT_EQ(languageMenu->title(), QStringLiteral("Language"));
    // Joins the caption in the shown language with the one in the user's own, German here, so a
    // user lost in a foreign language still finds the menu.
    lngSetLanguageMenuCaption(languageMenu->menuAction());
    EXPECT_EQ(languageMenu->title(), QStringLiteral("Language (Sprache)"));

    items[0]->trigger();
    EXPECT_EQ(form.captions(), kGerman);
    // Back in the user's own language the pair goes: the design caption is translated again and left as it is.
    lngSetLanguageMenuCaption(languageMenu->menuAction());
    EXPECT_EQ(languageMenu->title(), QStringLiteral("Sprache"));
    // Leaves German once more to show that the pair can be built again from the single caption.
    items[1]->trigger();
    lngSetLanguageMenuCaption(languageMenu->menuAction());
    EXPECT_EQ(languageMenu->title(), QStringLiteral("Language (Sprache)"));
}

TEST(LngCaptions, SettersWithoutAForm)
{
    ScopedLanguages languages;
    languages.loadForms();
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    // Neither label has a parent or a registered form, so the setters have to translate at the
    // moment of the call.
    QLabel label, second;

    lngSetCaption(&label, "Anzahl", lngGerman);
    EXPECT_EQ(label.text(), QStringLiteral("Quantity"));
    lngSetCaption(&label, "Anzahl", lngFinal);
    EXPECT_EQ(label.text(), QStringLiteral("Anzahl"));
    // Same text and language as the first call, but this setter's result ends in a colon:
    // "Quantity:" instead of "Quantity".
    lngSetLabelCaption(&label, TLngStrRec{"Anzahl", lngGerman});
    EXPECT_EQ(label.text(), QStringLiteral("Quantity:"));
    lngSetCaptionNumbered(&label, 5);
    EXPECT_EQ(label.text(), QStringLiteral("Line one\rline two"));

    // Each row is the text, then the expected first and second caption. The split is at "\r\n" or
    // a lone "\r" and blanks around both parts go; a missing part gives an empty caption.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {" Zeile eins \r\n Zeile zwei ", "Zeile eins", "Zeile zwei"},
        {"Nur eine", "Nur eine", ""},
        {"\rNur zwei", "", "Nur zwei"},
    };
    for (const auto& [text, a, b] : cases) {
        // Filled with an old text each time, so the empty result of "Nur eine" proves that the
        // second label is cleared and not just left alone.
        second.setText(QStringLiteral("alt"));
        lngSetTwoCaptions(text, &label, &second);
        EXPECT_EQ(label.text(), QString::fromUtf8(a)) << text;
        EXPECT_EQ(second.text(), QString::fromUtf8(b)) << text;
    }
}

TEST(LngCaptions, BitmapButtonKinds)
{
    ScopedLanguages languages;
    languages.loadForms();
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    // The kind's caption comes back in German although English is shown; translating it is left to
    // the form's registration. Kinds 0 and 13 yield an empty text.
    EXPECT_EQ(lngBitBtnKindCaption(2), "Abbrechen");
    EXPECT_EQ(lngBitBtnKindCaption(12), "Alles bestätigen");
    EXPECT_EQ(lngBitBtnKindCaption(0), "");
    EXPECT_EQ(lngBitBtnKindCaption(13), "");

    QWidget dialog;
    auto* cancel = new QPushButton(QStringLiteral("x"), &dialog);
    auto* plain = new QPushButton(QStringLiteral("Eigen"), &dialog);
    // The kind has to be set before lngSetBitBtnCaption, which replaces "x" by the German caption
    // of kind 2. The other button has no kind and keeps "Eigen".
    setBitBtnKind(cancel, 2);
    lngSetBitBtnCaption(cancel);
    lngSetBitBtnCaption(plain);
    EXPECT_EQ(cancel->text(), QStringLiteral("Abbrechen"));
    lngRegisterForm(&dialog);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(plain->text(), QStringLiteral("Eigen"));
}

TEST(FormTranslation, ControlsMadeLaterTakeTheShownLanguage)
{
    ScopedLanguages languages;
    languages.loadForms();
    languages.env().switchLanguage(lngEnglish, lngEnglish);
    KeyForm form;
    TFormTranslator* translator = lngRegisterForm(&form.window);
    ASSERT_NE(translator, nullptr);
    auto* late = new QPushButton(QStringLiteral("Speichern"), &form.window);
    EXPECT_EQ(late->text(), QStringLiteral("Speichern"));
    // A control added after registration keeps its design caption until this call. Afterwards it
    // follows the switches like the others, as the return to German shows.
    translator->translateSubtree(late);
    EXPECT_EQ(late->text(), QStringLiteral("Save"));
    languages.env().switchLanguage(lngGerman, lngEnglish);
    EXPECT_EQ(late->text(), QStringLiteral("Speichern"));
}
