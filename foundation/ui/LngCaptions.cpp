/*
 * Gives components their captions and builds the language menu. The setters for plain, numbered,
 * label and paired texts all end in lngSetCaption, which hands the text to the translator of the
 * form around the component, or sets it directly where there is none. Buttons carry their kind as
 * a dynamic property, from which a German caption is looked up. The menu is filled from
 * gRootLanguages; each item keeps its row index, by which the click and the check mark find the
 * language again. The globals gLngEnv and gRootLanguages are shared by all this, and the menu
 * functions do nothing while one they need is null.
 */
#include "foundation/ui/LngCaptions.h"

#include "foundation/LngUnit.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FormTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace
{

constexpr const char* kBitBtnKindProperty = "clavoraBitBtnKind";

} // namespace

void lngSetCaption(QObject* component, const std::string& text, TLngId language)
{
    if (!component)
        return;
    // Without a language environment nothing can be translated: the text is shown as passed and
    // the language is ignored.
    if (!gLngEnv) {
        setControlCaption(component, text);
        return;
    }
    // "Current" is resolved to a real language before the text is handed on; after a switch the
    // placeholder would name a different language from the one the text was written in.
    if (language == lngNone || language == lngCurrent)
        language = gLngEnv->ensureCurrentLanguage();
    // A registered form's own caption is its translator's too, so that a switch does not bring back the old one.
    auto* widget = qobject_cast<QWidget*>(component);
    TFormTranslator* t = widget && widget->isWindow() ? lngFindFormTranslator(widget) : nullptr;
    // Anything that is not a registered window belongs to the translator of its owner.
    if (!t)
        t = lngFindFormTranslator(lngOwnerOf(component));
    if (t) {
        t->setCaption(component, text, language, true);
        return;
    }
    // With no translator to keep the source text, the caption is translated this once and is not
    // recorded here for later switches.
    if (language == lngFinal)
        setControlCaption(component, text);
    else
        setControlCaption(component, gLngEnv->translate(text, language).Text);
}

void lngSetCaptionRec(QObject* component, const TLngStrRec& rec)
{
    lngSetCaption(component, rec.Text, rec.Lng);
}

void lngSetCaptionNumbered(QObject* component, std::int32_t n)
{
    lngSetCaptionRec(component, lngNumberedTextRec(n));
}

void lngSetLabelCaption(QObject* component, const TLngStrRec& rec)
{
    lngSetCaption(component, rec.Text + ":", rec.Lng);
}

// For "Open\rClose" the return is at 4: the first caption takes characters 0 to 3, the second all
// from 5 on. Further returns stay inside the second part.
void lngSetTwoCaptions(const std::string& text, QObject* first, QObject* second)
{
    const std::size_t cr = text.find('\r');
    if (cr == std::string::npos) {
        lngSetCaption(first, std::string(trimBlanks(text)), lngFinal);
        lngSetCaption(second, std::string(), lngFinal);
        return;
    }
    lngSetCaption(first, std::string(trimBlanks(std::string_view(text).substr(0, cr))), lngFinal);
    lngSetCaption(second, std::string(trimBlanks(std::string_view(text).substr(cr + 1))), lngFinal);
}

std::string lngBitBtnKindCaption(int kind)
{
    static const char* const captions[] = {"Ok",        "Abbrechen", "Hilfe",      "Ja",
                                           "Nein",      "Schließen", "Abbruch",    "Wiederholen",
                                           "Übergehen", "Alle",      "Immer Nein", "Alles bestätigen"};
    // Kinds count from 1, the array from 0: kind 3 gives captions[2], "Hilfe". Outside 1 to 12 the
    // result is empty, which lngSetBitBtnCaption takes as "leave the button alone".
    if (kind < 1 || kind > 12)
        return {};
    return captions[kind - 1];
}

void setBitBtnKind(QAbstractButton* button, int kind)
{
    if (button)
        button->setProperty(kBitBtnKindProperty, kind);
}

int bitBtnKind(const QAbstractButton* button)
{
    // A button never marked has no such property, and the invalid variant converts to 0, the same
    // answer as for a null button.
    return button ? button->property(kBitBtnKindProperty).toInt() : 0;
}

void lngSetBitBtnCaption(QAbstractButton* button)
{
    const std::string caption = lngBitBtnKindCaption(bitBtnKind(button));
    if (!caption.empty())
        button->setText(QString::fromStdString(caption));
}

void lngFillLanguageMenu(QMenu* menu, bool includeDeveloper, TLanguageMenuHandler onClick)
{
    if (!menu || !gLngEnv || !gRootLanguages)
        return;
    // actions() returns a copy of the list, so removing items does not disturb the loop. The
    // translator's hold on an item is dropped before the item is deleted; actions owned by
    // somebody else are only taken out of the menu.
    for (QAction* old : menu->actions()) {
        lngForgetControl(old);
        menu->removeAction(old);
        if (old->parent() == menu)
            delete old;
    }
    struct Row {
        QString caption;
        int index;
    };
    // The table index travels with the caption, because sorting breaks the link between position
    // and table row.
    std::vector<Row> rows;
    for (int i = 0; i < gRootLanguages->count(); ++i) {
        const TRootLanguage* lang = gRootLanguages->row(i);
        if (lang->id == lngRemark || (lang->id == lngDeveloperEnglish && !includeDeveloper) || lang->hidden != 0 ||
            !gLngEnv->hasLanguage(lang->id))
            continue;
        std::string caption = lang->nativeName.empty() ? lang->code : lang->nativeName;
        // A native name "Deutsch" with the English name "German" gives "Deutsch (German)"; where
        // both are the same the name stands once.
        if (!lang->englishName.empty() && lang->englishName != caption)
            caption += " (" + lang->englishName + ")";
        rows.push_back({QString::fromStdString(caption), i});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return QString::compare(a.caption, b.caption, Qt::CaseInsensitive) < 0;
    });
    // One language at a time: the items are marked as the choices of one group.
    for (QActionGroup* old : menu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const Row& row : rows) {
        auto* item = new QAction(menu);
        item->setData(row.index);
        menu->addAction(item);
        const TRootLanguage* lang = gRootLanguages->row(row.index);
        // The item holds a pointer into the language table, so the table's rows must outlive the
        // menu's items. The signal triggered comes from the user's choice and not from setChecked,
        // so marking the current language does not call onClick.
        QObject::connect(item, &QAction::triggered, menu, [onClick, lang] {
            if (onClick)
                onClick(lang);
        });
        item->setCheckable(true);
        item->setActionGroup(group);
        // Language names are final: each stays in its own language whatever the program is
        // switched to.
        lngSetCaption(item, row.caption.toStdString(), lngFinal);
    }
    // Comes last, since the marking passes over items that are not checkable yet.
    lngMarkCurrentLanguage(menu);
}

void lngMarkCurrentLanguage(QMenu* menu)
{
    if (!menu || !gLngEnv)
        return;
    const TLngId current = gLngEnv->currentLanguage();
    // English in a regional variant is shown by the one English item.
    const TLngId shown = current == lngUSEnglish ? lngEnglish : current;
    for (QAction* item : menu->actions()) {
        const TRootLanguage* language = lngLanguageOfMenuItem(item);
        if (item->isCheckable())
            item->setChecked(language && (language->id == current || language->id == shown));
    }
}

const TRootLanguage* lngLanguageOfMenuItem(const QAction* item)
{
    // The check for valid data matters: an item without data would convert to 0 and pass for the
    // language in row 0.
    if (!item || !gRootLanguages || !item->data().isValid())
        return nullptr;
    return gRootLanguages->row(item->data().toInt());
}

void lngSetLanguageMenuCaption(QAction* item)
{
    if (!item || !gLngEnv)
        return;
    const std::string first = gLngEnv->translate("Language", lngEnglish).Text;
    if (first.empty())
        return;
    // The same word in the user's language: with German in use and an English user, "Sprache" and
    // "Language" make "Sprache (Language)". If both words are equal or the second is missing, the
    // item keeps the text it has.
    const std::string second = gLngEnv->translateTo("Language", lngEnglish, gUserLangId, lngEnglish).Text;
    // Shown without becoming the item's source text: the next switch translates the design caption again, so a
    // caption that is "left as it is" is the new language's and never the former language's pair.
    if (!second.empty() && second != first)
        item->setText(QString::fromStdString(first + " (" + second + ")"));
}
