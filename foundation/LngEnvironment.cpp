/*
 * Looks up translations across the loaded language files and keeps the registered form translators
 * in step with the chosen language. A text goes from translate() through translateTo() to
 * findGroup(), which asks the files for a group; the phrase in the target or second language is
 * returned together with its language id. Numbered texts skip the text search and go by group id.
 * Files and translators are held through unique_ptr, so the raw pointers handed out stay good
 * while the vectors grow.
 */
#include "foundation/LngEnvironment.h"

#include "foundation/LngUnit.h"

#include <algorithm>

bool replaceLngLineBreaks(std::string& text, std::string_view lineBreak)
{
    static constexpr std::string_view marker = "#13#";
    bool replaced = false;
    std::size_t pos = 0;
    while ((pos = text.find(marker, pos)) != std::string::npos) {
        // The search goes on behind the inserted break, so an inserted text is not searched again:
        // "a#13#b" with CR LF is replaced at 1 and searched on from 3.
        text.replace(pos, marker.size(), lineBreak);
        pos += lineBreak.size();
        replaced = true;
    }
    return replaced;
}

TLngEnvironment::~TLngEnvironment()
{
    // A translator's destructor may call back into unregisterForm; take the list out first.
    auto translators = std::move(m_formTranslators);
    m_formTranslators.clear();
    // The files are still alive here, since members go only after this body; a callback finds an
    // empty list and returns.
    translators.clear();
}

TLngId TLngEnvironment::defaultLanguage() const
{
    TLngId result = lngNone;
    for (const auto& f : m_files) {
        // The user's language returns at once, while English is only noted, because a later file
        // may still hold the user's language.
        if (gUserLangId != lngNone && f->hasLanguage(gUserLangId))
            return gUserLangId;
        if (result == lngNone && f->hasLanguage(lngEnglish))
            result = lngEnglish;
    }
    return result;
}

bool TLngEnvironment::hasLanguage(TLngId language) const
{
    return std::any_of(m_files.begin(), m_files.end(), [&](const auto& f) { return f->hasLanguage(language); });
}

TLngId TLngEnvironment::ensureCurrentLanguage()
{
    // When no file holds either language this stays lngNone, and the next call tries again.
    if (m_currentLanguage == lngNone)
        m_currentLanguage = defaultLanguage();
    return m_currentLanguage;
}

TLngStrRec TLngEnvironment::translate(std::string_view text, TLngId source)
{
    ensureCurrentLanguage();
    return translateTo(text, source, m_currentLanguage, m_secondLanguage);
}

TLngStrRec TLngEnvironment::translateTo(std::string_view text, TLngId source, TLngId target, TLngId second) const
{
    TLngStrRec unchanged{std::string(text), source};
    if (text.empty() || source == lngNone || source == lngFinal || target == lngNone || target == lngFinal)
        return unchanged;
    const TLngGroupMatch match = findGroup(source, text);
    if (!match.group)
        return unchanged;
    const TLngPhrase* phrase = match.group->phraseOf(target);
    if (!phrase)
        phrase = match.group->phraseOf(second);
    if (!phrase)
        return unchanged;
    // A core match takes only the core of the phrase and keeps the ends of the text asked for:
    // "Name:" found as "Name" with the target phrase "Nom" gives "Nom:".
    if (match.byCore())
        return {match.prefix + phrase->core() + match.suffix, phrase->language};
    return {phrase->text(), phrase->language};
}

// Each pass covers all files before the next, looser one starts, so an exact match in the last
// file beats a core match in the first.
TLngGroupMatch TLngEnvironment::findGroup(TLngId source, std::string_view text) const
{
    for (const auto& f : m_files)
        if (const TTranslationsGroup* g = f->findGroupExact(source, text))
            return {g, {}, {}};
    for (const auto& f : m_files) {
        TLngGroupMatch m = f->findGroup(source, text, false, true, false);
        if (m.group)
            return m;
    }
    for (const auto& f : m_files) {
        TLngGroupMatch m = f->findGroup(source, text, false, false, true);
        if (m.group)
            return m;
    }
    return {};
}

const TTranslationsGroup* TLngEnvironment::findGroupById(std::int32_t n) const
{
    // 0 is the id of a group without a number, so it must not match.
    if (n <= 0)
        return nullptr;
    for (const auto& f : m_files)
        if (const TTranslationsGroup* g = f->findGroupById(n))
            return g;
    return nullptr;
}

TLngStrRec TLngEnvironment::numberedText(std::int32_t n)
{
    const TTranslationsGroup* g = findGroupById(n);
    if (!g)
        return {};
    const TLngPhrase* p = g->bestPhrase();
    if (!p)
        return {};
    return {p->text(), p->language};
}

TLngStrRec TLngEnvironment::numberedTextCR(std::int32_t n)
{
    TLngStrRec r = numberedText(n);
    // lngFinal makes translateTo() hand the changed text back as it is.
    if (replaceLngLineBreaks(r.Text, "\r"))
        r.Lng = lngFinal;
    return r;
}

TLngStrRec TLngEnvironment::numberedTextCRLF(std::int32_t n)
{
    TLngStrRec r = numberedText(n);
    if (replaceLngLineBreaks(r.Text, "\r\n"))
        r.Lng = lngFinal;
    return r;
}

TLngFile* TLngEnvironment::loadFile(const std::string& fileName, bool keepEmpty)
{
    if (TLngFile* loaded = findFile(fileName))
        return loaded;
    auto f = std::make_unique<TLngFile>(this);
    // loadFromFile() stores the name before reading, so a file kept empty is found by its name
    // next time and not read again.
    if (!f->loadFromFile(fileName) && !keepEmpty)
        return nullptr;
    m_files.push_back(std::move(f));
    return m_files.back().get();
}

TLngFile* TLngEnvironment::addFromText(std::string_view text)
{
    // Such a file has no name: findFile() does not return it, and each call adds another one.
    auto f = std::make_unique<TLngFile>(this);
    f->parseText(text);
    m_files.push_back(std::move(f));
    return m_files.back().get();
}

TLngFile* TLngEnvironment::findFile(const std::string& fileName) const
{
    // Paths are case-sensitive here: two names differing in case are two files.
    if (fileName.empty())
        return nullptr;
    for (const auto& f : m_files)
        if (f->fileName() == fileName)
            return f.get();
    return nullptr;
}

TLngFile* TLngEnvironment::file(int index) const
{
    if (index < 0 || index >= fileCount())
        return nullptr;
    return m_files[static_cast<std::size_t>(index)].get();
}

TFormTranslatorBase* TLngEnvironment::addFormTranslator(std::unique_ptr<TFormTranslatorBase> translator)
{
    if (!translator)
        return nullptr;
    m_formTranslators.push_back(std::move(translator));
    return m_formTranslators.back().get();
}

TFormTranslatorBase* TLngEnvironment::findFormTranslator(const void* form) const
{
    if (!form)
        return nullptr;
    for (const auto& t : m_formTranslators)
        if (t->form() == form)
            return t.get();
    return nullptr;
}

void TLngEnvironment::unregisterForm(const void* form)
{
    if (!form)
        return;
    auto it = std::find_if(m_formTranslators.begin(), m_formTranslators.end(),
                           [&](const auto& t) { return t->form() == form; });
    if (it == m_formTranslators.end())
        return;
    // The translator leaves the list before it is destroyed at the end of the scope, so its
    // destructor can call unregisterForm() again and meet a consistent list.
    std::unique_ptr<TFormTranslatorBase> gone = std::move(*it);
    m_formTranslators.erase(it);
}

void TLngEnvironment::switchLanguage(TLngId language, TLngId second)
{
    if (m_files.empty())
        return;
    m_currentLanguage = language;
    m_userLanguage = language;
    m_secondLanguage = second;
    // Over a snapshot: translating a form registers its frames, which changes the list.
    std::vector<const void*> windows;
    for (const auto& t : m_formTranslators)
        if (t->isTopLevel())
            windows.push_back(t->form());
    // Each form is looked up again by its address, since translating an earlier one may have
    // removed it.
    for (const void* form : windows)
        if (TFormTranslatorBase* t = findFormTranslator(form))
            t->translateTo(language, second);
}
