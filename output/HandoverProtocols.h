#pragma once
// Handover protocols: for one key holder the keys the person holds (issue overview) or has just returned (return
// overview), one row per holding in the client's protocol columns, laid out by the overview template; and the
// protocols of every holder listed on the key-holders page, printed into a chosen folder in one go. The dialog
// around them is output/ui/PrintSelectHandoverProtocolUnit.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TPrintOrder;

// The which-records options of the protocol dialog.
constexpr int kProtocolOfHolder = 2;
constexpr int kProtocolBatch = 3;

// The order's output routine: option 2 the holder's protocol with wait panel and the after-output step (Ok),
// option 3 the batch (Finished), anything else Error; Error2 without order ("Err #58").
// The holders the key-holders page lists and its ring-contents option, read through the installed IPersonsListing
// (shell/PersonsListing.h); no holders and false without it.
std::vector<std::int32_t> listedHolders();
bool listRingContents();

Status ProtocolOutput(std::int64_t holder, TPrintOrder*& order);

// Builds and outputs one protocol; true when the document was made. A return overview needs the done transfers
// ("Err #45a" outside a template-editor preview, which lists the holder's holdings instead). With fileCopy the
// document, made where ResultFile names it, is also filed into the documents folder with the holdings it lists.
bool ProtocolOfPerson(std::int64_t holder, TPrintOrder*& order, bool showWait, bool afterActions,
                      bool fileCopy = false);

// The protocols of every holder the key-holders page lists, each into "<folder>/<yyyy-mm-dd> <Nr> <name>.pdf" of a
// chosen folder. Always PDF, never signed; each protocol lists that holder's own holdings; a second file of the same
// name gets " (2)", a third " (3)" ... before ".pdf". Cancel stops after the current holder. One sampler serves the
// whole batch, so its protocols share document number and time.
void BatchProtocols(TPrintOrder*& order);

// prefix + the holder's "Nr" ("-" when empty) + a blank + the holder's display name, invalid file-name characters
// replaced, + ".pdf"; empty without holder or prefix.
std::string ProtocolFileName(std::int64_t holder, const std::string& prefix);
// The name itself the first time, then with " (2)", " (3)" ... before the extension; remembers what it answered.
std::string UniqueFileName(const std::string& fileName, std::set<std::string>& used);

// The folder dialog of the batch ("Ordner auswählen"): the chosen folder, empty when cancelled. The widget layer
// installs it; tests install scripted answers.
using TFolderChooser = std::function<std::string(const std::string& title)>;
void setProtocolFolderChooser(TFolderChooser chooser);
