#include "store/MiniDBTexts.h"

#include "store/ItemLockUnit.h"
#include "store/StoreUi.h"

#include <array>

namespace {

// German source texts; entry 0 is the section name.
constexpr std::array<const char*, 10> kTexts = {
    "MultiItemsDB",
    "Speichern der Datenbank fehlgeschlagen.",
    "Das Speichern wurde abgewiesen.",
    "Die Bearbeitung wurde abgewiesen.",
    "Es konnte kein Schreibzugriff reserviert werden.",
    "Ein betreffender Datensatz wird gerade am Arbeitsplatz %1 ge\xC3\xA4ndert.",
    "Bitte versuchen Sie es sp\xC3\xA4ter nochmal.",
    "Datenbank-Ladefehler! Beenden Sie das Programm und reparieren Sie die Datei.",
    "Fehlerhaftes Dateiformat oder falsche Verschl\xC3\xBCsselung.",
    "Es konnte kein exklusiver Datenbankzugriff reserviert werden.#13#Warten Sie bis die Eingabe am Arbeitsplatz %1 "
    "beendet wurde.",
};

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

} // namespace

std::string MiniDBText(int n)
{
    if (n < 0 || n >= static_cast<int>(kTexts.size()))
        return {};
    std::string text = kTexts[static_cast<std::size_t>(n)];
    replaceAll(text, "#13#", "\r");
    return text;
}

std::string MiniDBTextParam(int n, std::string_view param)
{
    std::string text = MiniDBText(n);
    replaceAll(text, "%1", param);
    return text;
}

std::string MiniDBLanguageText(int n)
{
    switch (n) {
    case 110:
        return MiniDBText(8);
    case 100:
        return "Keine Datenbank ge\xC3\xB6" "ffnet.";
    default:
        return "Die Datenbank zeigt einen vergangenen Stand und kann nicht gespeichert werden.";
    }
}

void ShowDbAccessRefused(std::string_view identity, bool saving)
{
    std::string who = displayIdentity(identity);
    std::string text = MiniDBText(saving ? 2 : 3) + "\r";
    text += (who.empty() || who == "*") ? MiniDBText(4) : MiniDBTextParam(5, who);
    text += "\r\r" + MiniDBText(6);
    storeUi().showErrorBox(text);
}

void ShowExclusiveAccessRefused(std::string_view identity) { storeUi().showErrorBox(MiniDBTextParam(9, identity)); }
