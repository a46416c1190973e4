/*
 * Swaps the one translator for Qt's own texts when the language changes. The old translator is
 * taken out before the new language is looked at, so each early return leaves Qt with its built-in
 * English texts.
 */
#include "shell/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>

namespace
{

std::unique_ptr<QTranslator>& installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The language file's codes are its own: "BR" is Brazilian Portuguese (for Qt Breton), "US" and "E_" are English.
QLocale localeOfCode(const std::string& code)
{
    if (code == "BR")
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    // The C locale serves as the mark for "no translation wanted", which the caller tests for;
    // codes of any other length end here too.
    if (code.size() != 2 || code == "EN" || code == "US" || code == "E_")
        return QLocale::c();
    return QLocale(QString::fromStdString(code).toLower());
}

} // namespace

bool FollowQtTranslations(const std::string& languageCode)
{
    std::unique_ptr<QTranslator>& installed = installedTranslator();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QLocale locale = localeOfCode(languageCode);
    if (locale.language() == QLocale::C || locale.language() == QLocale::English)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // Qt keeps only a bare pointer, so the translator moves to the static, where it outlives this
    // call.
    installed = std::move(translator);
    return true;
}
