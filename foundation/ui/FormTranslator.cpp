/*
 * Shows the captions and hints of a form's controls in the current language, working from kept
 * source texts rather than from what the controls show at the moment. A form's translator is kept
 * in gLngEnv and walks the tree of child objects; for a control it meets for the first time it
 * makes a TComponentInfo, which reads the caption and hint there and then as source texts. Such a
 * source text looks up its group of phrases once and keeps it, so later switches only pick another
 * phrase. Frames and self-registered pages are handed to translators of their own. Because reading
 * happens at the first meeting, a control must still carry its source text then; a later change of
 * caption goes through setCaption.
 */
#include "foundation/ui/FormTranslator.h"

#include "foundation/LngUnit.h"
#include "foundation/ui/ParentLookup.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>

namespace
{

QString toQ(const std::string& s)
{
    return QString::fromStdString(s);
}

// The tab widget whose page this widget is, with the page's index.
QTabWidget* tabWidgetOfPage(const QWidget* w, int& index)
{
    // QTabWidget holds its pages in a QStackedWidget of its own, so the tab widget is the page's
    // grandparent. A stack that stands alone fails the second cast and gives index -1.
    auto* stack = w ? qobject_cast<QStackedWidget*>(w->parentWidget()) : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(const_cast<QWidget*>(w)) : -1;
    return index >= 0 ? tabs : nullptr;
}

bool isPopup(const QWidget* w)
{
    // Qt counts a menu as a window too; this test lets the walks below keep it with the form it
    // belongs to.
    return w->windowType() == Qt::Popup;
}

// A frame, or a page inside a window that registered itself: either translates its own controls, so that captions
// it gave them in the language shown are not taken for source texts by the window's translator.
bool translatesItself(const QWidget* w, TLngEnvironment* environment)
{
    // A registered window is left out of the second test because the callers deal with windows
    // themselves.
    return isFrame(w) || (!w->isWindow() && environment && environment->findFormTranslator(w));
}

// A caption or hint of one character that is no ASCII letter ("?", "-", "…") is never translated.
bool isSingleNonLetter(const std::string& text)
{
    const QString q = toQ(text);
    // A character beyond the 16-bit range, such as an emoji, is two units in a QString and still
    // counts as one. An empty text gives false.
    if (q.size() != 1 && !(q.size() == 2 && q.at(0).isHighSurrogate()))
        return false;
    const char16_t c = q.at(0).unicode();
    return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// A label placed by hand keeps the width its source text gave it: a longer translation ("Anzahl" → "Quantity")
// would be cut. It grows to its text; a label in a layout is sized by the layout.
void widenPlacedLabel(QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    // A wrapped label takes a longer text by breaking it, so its width stays.
    if (label->wordWrap() || !parent || parent->layout())
        return;
    // The label only ever grows: one 40 wide that needs 55 becomes 55, and stays 55 when a shorter
    // text returns.
    if (const int needed = label->sizeHint().width(); needed > label->width())
        label->resize(needed, label->height());
}

} // namespace

// --- captions and hints of the different controls ---

// "&&" stands for a plain "&"; a single "&" marks the next character as the Alt letter.
std::string withoutAcceleratorMark(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "&Datei" gives "Datei", and "A && B" gives "A & B", since the second mark is stepped
        // over and one is written. A mark at the very end has no letter to mark and is kept.
        if (text[i] == '&' && i + 1 < text.size()) {
            if (text[i + 1] != '&')
                continue;
            ++i;
        }
        out += text[i];
    }
    return out;
}

bool isUserTextControl(const QObject* component)
{
    return qobject_cast<const QLineEdit*>(component) || qobject_cast<const QPlainTextEdit*>(component) ||
           qobject_cast<const QTextEdit*>(component) || qobject_cast<const QComboBox*>(component) ||
           qobject_cast<const QAbstractSpinBox*>(component);
}

std::string controlCaption(const QObject* component)
{
    if (auto* action = qobject_cast<const QAction*>(component))
        return action->text().toStdString();
    auto* w = qobject_cast<const QWidget*>(component);
    if (!w)
        return {};
    int index = -1;
    // The tab page comes before the tests by class: a page that is itself a group box has its
    // tab's text as caption. setControlCaption keeps the same order, so a text goes back to the
    // place it was read from.
    if (QTabWidget* tabs = tabWidgetOfPage(w, index))
        return tabs->tabText(index).toStdString();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text().toStdString();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().toStdString();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title().toStdString();
    // Read here although it belongs to the user; TComponentInfo::init marks it as final, which
    // keeps it from being translated.
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text().toStdString();
    if (w->isWindow())
        return w->windowTitle().toStdString();
    return {};
}

void setControlCaption(QObject* component, const std::string& text)
{
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(toQ(text));
        return;
    }
    auto* w = qobject_cast<QWidget*>(component);
    if (!w)
        return;
    int index = -1;
    if (QTabWidget* tabs = tabWidgetOfPage(w, index))
        tabs->setTabText(index, toQ(text));
    else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(toQ(text));
        widenPlacedLabel(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(toQ(text));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(toQ(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(toQ(text));
    else if (w->isWindow())
        w->setWindowTitle(toQ(text));
}

std::string controlHint(const QObject* component)
{
    if (auto* action = qobject_cast<const QAction*>(component))
        return action->statusTip().toStdString(); // a menu item's hint goes to the status line
    if (auto* w = qobject_cast<const QWidget*>(component))
        return w->toolTip().toStdString();
    return {};
}

void setControlHint(QObject* component, const std::string& text)
{
    if (auto* action = qobject_cast<QAction*>(component))
        action->setStatusTip(toQ(text));
    else if (auto* w = qobject_cast<QWidget*>(component))
        w->setToolTip(toQ(text));
}

// --- TLngSourceText ---

void TLngSourceText::clear()
{
    text.clear();
    prefix.clear();
    suffix.clear();
    language = lngNone;
    prepared = false;
    // The group has to go together with the text, or prepare would take the old text's group for
    // the new one.
    foundGroup = nullptr;
}

void TLngSourceText::prepare()
{
    // Only a found group is kept: a form made before its language file was loaded is still translated later.
    if (prepared || language == lngFinal || text.empty())
        return;
    TLngEnvironment* env = translator ? translator->environment() : gLngEnv;
    if (!env)
        return;
    // The text is tried as it stands first, so a phrase stored with its mark wins over the one
    // without.
    TLngGroupMatch match = env->findGroup(language, text);
    // A menu caption carries the Alt letter chosen for the language shown; its text is that without the mark.
    if (!match.group && text.find('&') != std::string::npos)
        match = env->findGroup(language, withoutAcceleratorMark(text));
    if (!match.group)
        return;
    // Only a pointer is kept, so the group has to outlive this source text.
    foundGroup = match.group;
    prefix = std::move(match.prefix);
    suffix = std::move(match.suffix);
    prepared = true;
}

bool TLngSourceText::getText(TLngId a, TLngId b, TLngStrRec& out)
{
    // The source language needs no lookup: the text comes back exactly as it was given, Alt mark
    // included. A final source gets no group from prepare, so the answer below is false and the
    // control is left alone.
    if (language == a) {
        out = {text, a};
        return true;
    }
    prepare();
    if (!foundGroup)
        return false;
    const TLngPhrase* phrase = foundGroup->phraseOf(a);
    if (!phrase)
        phrase = foundGroup->phraseOf(b);
    if (!phrase)
        return false;
    // What the lookup cut off is put back around the core: with the suffix ":" a core "Quantity"
    // becomes "Quantity:". The language handed out is the phrase's own, which may be b.
    if (!prefix.empty() || !suffix.empty())
        out = {prefix + phrase->core() + suffix, phrase->language};
    else
        out = {phrase->text(), phrase->language};
    return true;
}

// --- TComponentInfo ---

void TComponentInfo::init(QObject* c, TLngId sourceLanguage)
{
    component = c;
    captionSource.clear();
    hintSource.clear();
    captionSource.language = hintSource.language = sourceLanguage;
    // The control is taken to show its source text now, so translating it to the source language
    // changes nothing.
    captionShownLanguage = hintShownLanguage = sourceLanguage;
    captionSource.translator = hintSource.translator = translator;
    if (!c)
        return;
    captionSource.text = controlCaption(c);
    hintSource.text = controlHint(c);
    if (isUserTextControl(c)) {
        // Only the caption is final; the tooltip of an edit field is still translated.
        captionSource.language = lngFinal;
        captionShownLanguage = lngFinal;
    }
    if (isSingleNonLetter(captionSource.text))
        captionSource.language = lngFinal;
    if (isSingleNonLetter(hintSource.text))
        hintSource.language = lngFinal;
}

bool TComponentInfo::translateCaption(TLngId target, TLngId second)
{
    TLngStrRec rec;
    // Without a phrase the control and its recorded language stay as they are, so the next
    // translate tries again.
    if (!captionSource.getText(target, second, rec))
        return false;
    setControlCaption(component.data(), rec.Text);
    // This may be the second language. It then still differs from the target, and a later call
    // looks for the target's phrase once more.
    captionShownLanguage = rec.Lng;
    return true;
}

bool TComponentInfo::translate()
{
    if (!translator || !component)
        return false;
    const TLngId target = translator->shownLanguage();
    if (target == lngFinal)
        return true;
    const TLngId second = translator->shownSecondLanguage();
    bool result = true;
    if (captionShownLanguage != target)
        result = translateCaption(target, second);
    if (hintShownLanguage != target) {
        TLngStrRec rec;
        if (hintSource.getText(target, second, rec)) {
            setControlHint(component.data(), rec.Text);
            hintShownLanguage = rec.Lng;
        }
    }
    // The result speaks for the caption alone; a hint without a phrase does not make it false.
    return result;
}

void TComponentInfo::setCaption(const std::string& text, TLngId language, bool translateNow)
{
    captionSource.clear();
    captionSource.translator = translator;
    captionSource.text = text;
    captionSource.language = language;
    // No language counts as shown until one of the two ways below has set the caption.
    captionShownLanguage = lngNone;
    const bool set = translateNow && translator && translator->shownLanguage() != lngFinal &&
                     translateCaption(translator->shownLanguage(), translator->shownSecondLanguage());
    if (!set) {
        // The text is shown as given and recorded under its own language. A German text without an
        // English phrase thus stays German on an English form, and the next translate tries it
        // again.
        setControlCaption(component.data(), text);
        captionShownLanguage = language;
    }
}

// --- TFormTranslator ---

TFormTranslator::TFormTranslator(QWidget* form, TLngId sourceLanguage, TLngEnvironment* environment)
    : m_form(form), m_formId(form), m_sourceLanguage(sourceLanguage), m_shownLanguage(sourceLanguage),
      m_environment(environment)
{
    // The form is named by its address alone: when destroyed is sent, the widget part is gone and
    // m_form is already empty.
    if (form && environment)
        m_destroyedConnection = QObject::connect(form, &QObject::destroyed,
                                                 [environment, id = m_formId] { environment->unregisterForm(id); });
}

TFormTranslator::~TFormTranslator()
{
    // The connection has no receiver that would end it, so a translator taken away before its form
    // must cut it here.
    QObject::disconnect(m_destroyedConnection);
}

bool TFormTranslator::isTopLevel() const
{
    return m_form && m_form->isWindow();
}

void TFormTranslator::translateToCurrent()
{
    if (!m_environment)
        return;
    translateTo(m_environment->ensureCurrentLanguage(), m_environment->secondLanguage());
}

void TFormTranslator::translateTo(TLngId language, TLngId second)
{
    // A new form counts as showing its source language, so registering it in that language walks
    // nothing and makes no infos. Its captions are then read at the first real switch, as they
    // stand at that time. A change of the second language alone also does nothing.
    if (language == m_shownLanguage || !m_form || language == lngNone)
        return;
    // Set before the walk, because TComponentInfo::translate asks the translator for its target.
    m_shownLanguage = language;
    m_shownSecond = second;
    translateComponent(m_form.data());
    translateChildren(m_form.data());
}

void TFormTranslator::translateChildren(QObject* parent)
{
    // Take a copy: registering a frame or translating may add children (e.g. a menu's action).
    const QObjectList children = parent->children();
    for (QObject* child : children) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            // Registering already brings the frame to the environment's current language;
            // translateTo then matters only where this form shows a different one.
            if (translatesItself(w, m_environment)) {
                // A frame's controls are translated by the frame's own translator.
                if (TFormTranslator* t = lngRegisterForm(w, m_sourceLanguage))
                    t->translateTo(m_shownLanguage, m_shownSecond);
                continue;
            }
            if (w->isWindow() && !isPopup(w))
                continue; // another window translates itself
            translateComponent(w);
        } else if (auto* action = qobject_cast<QAction*>(child)) {
            if (!action->isSeparator())
                translateComponent(action);
        }
        // Objects that are neither widget nor action, such as an action group, have no caption but
        // may have actions below them, so the walk goes through them too.
        translateChildren(child);
    }
}

void TFormTranslator::translateSubtree(QObject* root)
{
    if (!root || m_shownLanguage == lngNone)
        return;
    // Repeating this is harmless: texts already in the shown language are skipped.
    translateComponent(root);
    translateChildren(root);
}

void TFormTranslator::translateComponent(QObject* component)
{
    if (TComponentInfo* info = infoOf(component))
        info->translate();
}

void TFormTranslator::setCaption(QObject* component, const std::string& text, TLngId language, bool translateNow)
{
    if (TComponentInfo* info = infoOf(component))
        info->setCaption(text, language, translateNow);
}

TComponentInfo* TFormTranslator::findInfo(const QObject* component)
{
    if (!component)
        return nullptr;
    // Infos of deleted components are dropped here, so a new control at the same address starts afresh.
    std::erase_if(m_infos, [](const auto& info) { return !info->component; });
    for (auto& info : m_infos)
        if (info->component == component)
            return info.get();
    return nullptr;
}

TComponentInfo* TFormTranslator::infoOf(QObject* component)
{
    if (!component)
        return nullptr;
    if (TComponentInfo* info = findInfo(component))
        return info;
    auto info = std::make_unique<TComponentInfo>();
    // Must come before init, which copies the translator into both source texts.
    info->translator = this;
    info->init(component, m_sourceLanguage);
    // The infos are held by pointer, so one handed out stays valid while the list grows. It ends
    // when its component is forgotten, or at the first lookup after the component is gone.
    m_infos.push_back(std::move(info));
    return m_infos.back().get();
}

void TFormTranslator::forgetComponent(const QObject* component)
{
    // If the control lives on and is met again, it gets a new info that takes the caption shown at
    // that time as its source text.
    std::erase_if(m_infos, [component](const auto& info) { return !info->component || info->component == component; });
}

// --- registration on the global environment ---

TFormTranslator* lngFindFormTranslator(const QWidget* form)
{
    if (!gLngEnv || !form)
        return nullptr;
    // The environment knows only the base class; the cast relies on lngRegisterForm having added
    // the translator.
    return static_cast<TFormTranslator*>(gLngEnv->findFormTranslator(form));
}

TFormTranslator* lngRegisterForm(QWidget* form, TLngId sourceLanguage)
{
    if (!gLngEnv || !form)
        return nullptr;
    // A second registration keeps the translator and its first source language, and only brings
    // the form up to the current language.
    TFormTranslator* t = lngFindFormTranslator(form);
    if (!t)
        t = static_cast<TFormTranslator*>(
            gLngEnv->addFormTranslator(std::make_unique<TFormTranslator>(form, sourceLanguage, gLngEnv)));
    t->translateToCurrent();
    return t;
}

void lngUnregisterForm(QWidget* form)
{
    if (gLngEnv && form)
        gLngEnv->unregisterForm(form);
}

QWidget* lngOwnerOf(const QObject* component)
{
    // The search begins at the parent, so a frame yields the form around it and a window without a
    // parent yields null. Popups are passed over, which leads a menu item up to its window.
    for (QObject* o = component ? component->parent() : nullptr; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o))
            if (translatesItself(w, gLngEnv) || (w->isWindow() && !isPopup(w)))
                return w;
    return nullptr;
}

TFormTranslator* lngTranslatorOfControl(const QObject* control)
{
    TFormTranslator* t = lngFindFormTranslator(lngOwnerOf(control));
    // Asks with findInfo and not infoOf, so the question itself makes no info; a control the
    // translator has not met yet gives null.
    return t && t->findInfo(control) ? t : nullptr;
}

void lngForgetControl(QObject* control)
{
    if (TFormTranslator* t = lngTranslatorOfControl(control))
        t->forgetComponent(control);
}
