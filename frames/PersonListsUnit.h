#pragma once
// The key-holders list's four views (department first, number first, name with department and number, name with
// company), stored per user as "PersonName", the captions that follow the client's department term, the list
// popup's states and the list print, without widgets.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TMiniDB;

inline constexpr int kPersonViewDeptFirst = 1;
inline constexpr int kPersonViewNumberFirst = 2;
inline constexpr int kPersonViewDetail = 3; // without a stored setting
inline constexpr int kPersonViewWithFirm = 4;

// Text n of the page's table ("FramePersons"), translated.
std::string PersonListsText(int n);

// The view whose formatter is installed for key holders; 0 for none of the four.
int InstalledPersonListView(TMiniDB& db);
// SetListView: another mode than 1..4 changes nothing (false). The mode's formatter is installed unless it is
// already; only then, with store, the mode is written as the user's "PersonName" and every view refreshed. True
// when the formatter was installed.
bool SetPersonListView(int mode, bool store);
// The user's stored view: the first character of "PersonName"; missing, no number or below 1 gives 3.
int StoredPersonListView();
// LoadListView (with a loaded database): the stored view, not stored again. Answers the view asked for.
int LoadPersonListView();

// The captions of MaView_AbtNameNr, MaView_NrNameAbt, MaView_NameAbtNr (the department term in place of
// "Abteilung") and MaView_NameFirma.
std::array<std::string, 4> PersonViewCaptions(const std::string& departmentTerm);

struct TPersonListPopupLook {
    bool editBarcode = false;
    std::string countCaption;
    bool finallyDelete = false;
};
TPersonListPopupLook PersonListPopupPopup(bool lineSelected, int lineCount, std::int32_t currentId);

// EditBarcode1Click: the barcode window for the shown person (rights area 0); false when it did not open.
bool EditPersonBarcode(std::int32_t currentId);

// PrintBtn stays visible unless there is no current person and the list is empty.
bool PersonPrintBtnVisible(std::int32_t currentId, int lineCount);

// Print (export): the shown person or the listed ones through the print service; true only when a document was
// produced. lastTemplate is offered and then keeps the chosen one.
bool PrintPersonList(std::int32_t currentId, const std::vector<std::int32_t>& listed, bool exportList,
                     std::string& lastTemplate);
