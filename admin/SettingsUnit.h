#pragma once
// The settings the settings window shows and stores, each in its place: the settings record and its "ini", the
// settings file of the client's data folder, the logged-in user's "ini", and the locksmith database. Also the
// choice of another data folder, which restarts the program on it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TSettingsValues {
    std::string personsTerm;                  // the word for key holders as stored (the client's language)
    std::string personsDeptTerm;              // the word for their departments
    bool minStock = false;                    // "MinStkKeys"
    std::int32_t startKind = 4;               // "stic": 2, 3, 4 or 5
    std::array<std::string, 5> passwordRules; // "PwLen", "PwLow", "PwCap", "PwDig", "PwSpc" as typed
    bool locksmith = false;                   // the locksmith database in use
    bool directSave = false;                  // "SaveMethod" 1
    bool webLinks = true;
    bool altBlocking = false;
    bool sigPad = true;
    std::string dataPath;
    bool mayChooseDataFolder = true; // the client's register entry names no data path of its own
    std::string pdfFolder;           // the documents folder with "*Year*"
    std::string tempFolder;
    std::string autoLogin; // the unattended-login switches for this user, never a secret
};

// The word lists in the current language, in their order.
std::vector<std::string> HolderWordChoices();
std::vector<std::string> DepartmentWordChoices();
// The index of the word in the list; 0 (the first entry) when it is not there.
int WordChoiceIndex(const std::vector<std::string>& choices, const std::string& word);

// Reloads first when another workstation changed the file.
TSettingsValues LoadSettingsValues();
// The closing step under write access in one update bracket: locksmith database, minimum stock, start page and,
// only with the settings right, the password rules. False (the refusal shown) when write access is refused.
bool SaveSettingsValues(const TSettingsValues& values);

// Both words into the data folder's settings file, then applied to the views. False, with the file named, when the
// file does not take them; nothing changes then.
bool StoreHolderWords(const std::string& personsTerm, const std::string& deptTerm);
// The options that take effect at once.
bool SetWebLinksOption(bool on);
bool SetAltBlockingOption(bool on);
bool SetSigPadOption(bool on);
// False (the refusal shown) when the write access is refused; the save mode stays as it was.
bool SetDirectSaveOption(bool on);

// The picker of a client's data file for the data-folder choice; empty when cancelled. The widget layer fills it.
std::function<std::string()>& dataFilePicker();
// Lets the user pick another client's data file and restarts the program on its folder; false when nothing
// happened.
bool ChooseDataFolder();
