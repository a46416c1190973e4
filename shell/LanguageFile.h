#pragma once
// The program's language file "System/Languages/Clavora.lng": without it no text can be shown as intended, so the
// program refuses to start.
#include <string>

struct TPgmSet;
class TLngEnvironment;

// The language file's name below the program's folders.
constexpr const char* kLanguageFileRelative = "System/Languages/Clavora.lng";

// Loads the language file: from the appended sections' group "MiscSysFiles", else beside the program file, else
// below the program folder when that differs. Records in the program record whether the file lies beside the
// program file. True when a language file was loaded.
bool LoadLanguageFile(TPgmSet& record, TLngEnvironment& environment);

// True at once when a language file is loaded already, else LoadLanguageFile. When none can be loaded, closes the
// loader window, shows that program files are missing (in the user's language), writes the reason to standard
// error and the status log, and answers false: the caller ends the program with a failure code.
[[nodiscard]] bool EnsureLanguageFile(TPgmSet& record, TLngEnvironment& environment);
