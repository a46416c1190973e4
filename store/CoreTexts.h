#pragma once
// The data store's shared German text table (section "UnitCV100"), read by every subsystem, and the fixed words
// for the item kinds in the language in use.
#include "foundation/LngStrRec.h"

#include <string>
#include <string_view>

// Text n in the UI language; "#13#" becomes CR. Empty for a number the table does not have.
std::string CoreText(int n);
TLngStrRec CoreTextRec(int n);
// Text n with every "%1" replaced by s.
std::string CoreTextParam(int n, std::string_view s);

// A German text in the UI language (unchanged without a language environment).
TLngStrRec TranslateFromGerman(std::string_view german);

// Fixed kind words: German when the UI is German, English when it is English, else the English word translated.
TLngStrRec TextBuilding();
TLngStrRec TextBuildings();
TLngStrRec TextCylinder();
TLngStrRec TextCylinders();
TLngStrRec TextLockCylinder();
TLngStrRec TextLockCylinders();
TLngStrRec TextKey();
TLngStrRec TextKeys();
TLngStrRec TextCabinet();
TLngStrRec TextCabinets();
TLngStrRec TextKeyCabinet();
TLngStrRec TextHolder();
TLngStrRec TextUser();
TLngStrRec TextUsers();
TLngStrRec TextIssuedOn();
// Core texts 3, 5, 128 and 129.
TLngStrRec TextDoor();
TLngStrRec TextDoors();
TLngStrRec TextGroup();
TLngStrRec TextGroups();
// The client's word for persons when it has one, else "Besitzer" / "Holders".
TLngStrRec TextHolders();
// The locking-system label of narrow layouts: text 1, or the word "System" when text 1 would be too long, and ":".
std::string TextKeySystemShort();

// The box shown when the program cannot find its language file: a literal text in the given Windows primary
// language (0: the user's language), since no translation is available at that moment.
void ShowProgramFilesMissing(int language);
// The text of that box, without showing it.
std::string ProgramFilesMissingText(int language);

// Opens the online instructions named by language-file text 281. The shell installs the link opener.
using TLinkOpener = void (*)(const std::string& address);
void setCoreLinkOpener(TLinkOpener opener);
void OpenLanguageTextLink();
