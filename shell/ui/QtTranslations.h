#pragma once
// Qt's own texts (the file dialogs, standard buttons, edit menus) in the program's language, from the translation
// files of the Qt installation.
#include <string>

// Follows the language with the language code (as the language file writes it: "DE", "BR"); an English code, or a
// language Qt has no translation file for, leaves Qt's texts English. True when a translation is in use.
bool FollowQtTranslations(const std::string& languageCode);
