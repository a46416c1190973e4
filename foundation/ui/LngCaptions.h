#pragma once
// Setting captions from code so that they follow later language switches, bitmap-button captions, and the
// language menu.
#include "foundation/LngStrRec.h"

#include <cstdint>
#include <functional>
#include <string>

class QAbstractButton;
class QAction;
class QMenu;
class QObject;
class TRootLanguage;

// The component gets a new source text: shown now in the current language and translated again at every later
// switch. Language 0 or 177 means the text is in the current language; 176 shows it as it is.
void lngSetCaption(QObject* component, const std::string& text, TLngId language);
void lngSetCaptionRec(QObject* component, const TLngStrRec& rec);
// The numbered text n of the language files, line breaks applied.
void lngSetCaptionNumbered(QObject* component, std::int32_t n);
// The text with ":" appended, in the record's language.
void lngSetLabelCaption(QObject* component, const TLngStrRec& rec);
// Split at the first carriage return, both parts trimmed, both final; without one the second caption is emptied.
void lngSetTwoCaptions(const std::string& text, QObject* first, QObject* second);

// Bitmap-button kinds: 1 Ok, 2 Cancel, 3 Help, 4 Yes, 5 No, 6 Close, 7 Abort, 8 Retry, 9 Ignore, 10 All,
// 11 No to all, 12 Yes to all.
std::string lngBitBtnKindCaption(int kind);
void setBitBtnKind(QAbstractButton* button, int kind);
int bitBtnKind(const QAbstractButton* button);
// Gives the button its kind's German caption; called before the form is registered, so it is translated too.
void lngSetBitBtnCaption(QAbstractButton* button);

// Refills the menu with the languages the loaded files hold, sorted by caption; each item's data is the row
// of the known-languages table, and the item of the current language is checked.
using TLanguageMenuHandler = std::function<void(const TRootLanguage* language)>;
void lngFillLanguageMenu(QMenu* menu, bool includeDeveloper, TLanguageMenuHandler onClick);
const TRootLanguage* lngLanguageOfMenuItem(const QAction* item);
// Checks the item of the language now in use, and only that one.
void lngMarkCurrentLanguage(QMenu* menu);
// "Language" in the current language, followed by the user's own word for it in parentheses.
void lngSetLanguageMenuCaption(QAction* item);
