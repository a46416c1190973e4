#pragma once
// Translation of forms and frames. Every form and frame registers itself when it is made; its controls' captions
// and hints become source texts and are translated now and again at every switch of the language. Text a user
// types (edit fields, memos, combo and spin boxes) is never a source text.
#include "foundation/LngEnvironment.h"
#include "foundation/LngStrRec.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class TFormTranslator;

struct TLngSourceText {
    std::string text;
    std::string prefix; // cut off by the lookup when the text matched by its core
    std::string suffix;
    TLngId language = lngNone;
    bool prepared = false; // a group was found and is kept
    TFormTranslator* translator = nullptr;
    const TTranslationsGroup* foundGroup = nullptr;

    void clear();
    void prepare();
    // The text in language a, else b; false when neither is known (or the source is final).
    bool getText(TLngId a, TLngId b, TLngStrRec& out);
};

class TComponentInfo
{
public:
    void init(QObject* component, TLngId sourceLanguage);
    // A new source text for the caption; with translateNow shown at once in the form's language.
    void setCaption(const std::string& text, TLngId language, bool translateNow);
    bool translate();

    QPointer<QObject> component;
    TFormTranslator* translator = nullptr;
    TLngId captionShownLanguage = lngNone;
    TLngId hintShownLanguage = lngNone;
    TLngSourceText captionSource;
    TLngSourceText hintSource;

private:
    bool translateCaption(TLngId target, TLngId second);
};

class TFormTranslator : public TFormTranslatorBase
{
public:
    TFormTranslator(QWidget* form, TLngId sourceLanguage, TLngEnvironment* environment);
    ~TFormTranslator() override;

    const void* form() const override { return m_formId; }
    bool isTopLevel() const override;
    void translateTo(TLngId language, TLngId second) override;
    void translateToCurrent();
    void translateComponent(QObject* component);
    // Controls made after the form was translated (a menu bar built later) are shown in its language too.
    void translateSubtree(QObject* root);
    void setCaption(QObject* component, const std::string& text, TLngId language, bool translateNow);

    TComponentInfo* infoOf(QObject* component); // made when missing
    TComponentInfo* findInfo(const QObject* component);
    void forgetComponent(const QObject* component);

    QWidget* formWidget() const { return m_form.data(); }
    TLngEnvironment* environment() const { return m_environment; }
    TLngId sourceLanguage() const { return m_sourceLanguage; }
    TLngId shownLanguage() const { return m_shownLanguage; }
    TLngId shownSecondLanguage() const { return m_shownSecond; }

private:
    void translateChildren(QObject* parent);

    QPointer<QWidget> m_form;
    const void* m_formId;
    TLngId m_sourceLanguage;
    TLngId m_shownLanguage;
    TLngId m_shownSecond = lngEnglish;
    TLngEnvironment* m_environment;
    std::vector<std::unique_ptr<TComponentInfo>> m_infos;
    QMetaObject::Connection m_destroyedConnection;
};

// Registration on gLngEnv. Registering translates the form to the current language; a form's translator goes
// when the form is destroyed.
TFormTranslator* lngRegisterForm(QWidget* form, TLngId sourceLanguage = lngGerman);
TFormTranslator* lngFindFormTranslator(const QWidget* form);
void lngUnregisterForm(QWidget* form);
// The frame or form a component belongs to (menus and their items belong to the window of their menu bar).
QWidget* lngOwnerOf(const QObject* component);
TFormTranslator* lngTranslatorOfControl(const QObject* control);
// Called before code deletes a control of a form that stays.
void lngForgetControl(QObject* control);

// Caption and hint of a control, a tab page, a window or a menu item; other objects give and take nothing.
std::string controlCaption(const QObject* component);
std::string controlHint(const QObject* component);
void setControlCaption(QObject* component, const std::string& text);
void setControlHint(QObject* component, const std::string& text);
// Edit fields, memos, combo and spin boxes: their text belongs to the user.
bool isUserTextControl(const QObject* component);
