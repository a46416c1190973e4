#pragma once
// The language environment: the loaded language files, the registered forms' translators and the languages in
// use. One global instance, gLngEnv (LngUnit.h).
#include "foundation/LngFile.h"
#include "foundation/LngStrRec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the environment needs of a registered form's translator; the widget layer supplies the real one.
class TFormTranslatorBase
{
public:
    virtual ~TFormTranslatorBase() = default;
    virtual const void* form() const = 0;
    // A window of its own (not a frame inside another form): re-translated by a language switch.
    virtual bool isTopLevel() const = 0;
    virtual void translateTo(TLngId language, TLngId second) = 0;
};

class TLngEnvironment
{
public:
    TLngEnvironment() = default;
    TLngEnvironment(const TLngEnvironment&) = delete;
    TLngEnvironment& operator=(const TLngEnvironment&) = delete;
    ~TLngEnvironment();

    // The user's language when any file holds it, else English when any file holds that, else 0.
    TLngId defaultLanguage() const;
    bool hasLanguage(TLngId language) const;

    // Fixes the current language on first use, then translates into it (falling back to the second language).
    TLngStrRec translate(std::string_view text, TLngId source);
    TLngStrRec translateTo(std::string_view text, TLngId source, TLngId target, TLngId second) const;
    // Exact in every file, then by core in every file, then upper-cased in every file; first match wins.
    TLngGroupMatch findGroup(TLngId source, std::string_view text) const;
    const TTranslationsGroup* findGroupById(std::int32_t n) const;
    TLngStrRec numberedText(std::int32_t n);
    TLngStrRec numberedTextCR(std::int32_t n);
    TLngStrRec numberedTextCRLF(std::int32_t n);

    // Files: a name already loaded gives that file again.
    TLngFile* loadFile(const std::string& fileName, bool keepEmpty);
    TLngFile* addFromText(std::string_view text);
    TLngFile* findFile(const std::string& fileName) const;
    int fileCount() const { return static_cast<int>(m_files.size()); }
    TLngFile* file(int index) const;

    // Form translators: the widget layer registers one per form or frame and removes it when the form goes.
    TFormTranslatorBase* addFormTranslator(std::unique_ptr<TFormTranslatorBase> translator);
    TFormTranslatorBase* findFormTranslator(const void* form) const;
    void unregisterForm(const void* form);
    int formTranslatorCount() const { return static_cast<int>(m_formTranslators.size()); }

    // Nothing without a loaded file; otherwise sets the current and user language and re-translates every window.
    void switchLanguage(TLngId language, TLngId second);

    TLngId currentLanguage() const { return m_currentLanguage; }
    void setCurrentLanguage(TLngId language) { m_currentLanguage = language; }
    TLngId secondLanguage() const { return m_secondLanguage; }
    void setSecondLanguage(TLngId language) { m_secondLanguage = language; }
    TLngId userLanguage() const { return m_userLanguage; }
    void setUserLanguage(TLngId language) { m_userLanguage = language; }
    // The current language, fixed to the default language when still undetermined.
    TLngId ensureCurrentLanguage();

private:
    std::vector<std::unique_ptr<TLngFile>> m_files;
    std::vector<std::unique_ptr<TFormTranslatorBase>> m_formTranslators;
    TLngId m_currentLanguage = lngNone;
    TLngId m_secondLanguage = lngEnglish;
    TLngId m_userLanguage = lngNone;
};

// Replaces every "#13#" by the line break; reports whether any was there.
bool replaceLngLineBreaks(std::string& text, std::string_view lineBreak);
