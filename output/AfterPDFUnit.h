#pragma once
// What the user may do with a produced document afterwards: keep it (file it into the documents folder of its
// year), rename it, copy it elsewhere or delete it. The window offering this lives in output/ui; these steps are its
// logic, reporting through the message seam, and open to tests.
#include <functional>
#include <string>
#include <string_view>

class TPrintOrder;

// The file name with its first GUID ("{" and "}" 37 characters later) and the blanks around it removed; a name
// without one stays whole.
std::string NameWithoutGuid(std::string_view fileName);

enum class TKeepResult {
    Nothing,    // no order, no file, or saving is not possible in this mode
    Closed,     // the document was filed already: only close
    Kept,       // filed now (or was at its place already)
    NoTarget,   // no file name could be formed (reported, language text 169)
    CopyFailed, // reported with both paths
};
// Files a temporary document as "<documents>/<year>/yyyy-mm-dd hh.nn #<number> {GUID}.pdf" (.docx for Word
// output), deletes the temporary file and tells the order's done-transfers list that the document was filed.
TKeepResult KeepResultFile(TPrintOrder* order);
// Files a copy of a document saved where the user chose (a batch's protocols in their folder) as KeepResultFile
// files a temporary one, and records it with its handovers likewise; the document itself stays where it is.
TKeepResult FileCopyOfResult(TPrintOrder* order);

enum class TRenameResult {
    Ended,   // nothing to do: renaming ends
    Invalid, // error 201 shown: stay in rename mode
    Renamed, // ResultFile has the new name
    Failed,  // error 96 shown (an existing file of that name is never replaced)
};
// Renames ResultFile in its folder to the text plus the document's GUID: "Quittung Meier" gives
// "Quittung Meier {GUID}.pdf"; an extension of 2 to 6 characters in the text is kept instead of ".pdf".
TRenameResult RenameResultFile(TPrintOrder* order, std::string_view text);

// The save dialog for a copy: answers the chosen file, empty when cancelled. The widget layer installs the PDF save
// dialog; tests install scripted answers.
using TPdfSaveChooser = std::function<std::string(const std::string& suggestedName)>;
void setPdfSaveChooser(TPdfSaveChooser chooser);

// Asks for a target (the suggested name, else the source's name) and copies the source there; false when cancelled,
// when the target is the source itself, or when the copy failed (reported). With deleteSource the source goes.
bool CopyResultTo(const std::string& source, const std::string& suggestedName, bool deleteSource);
// The name CopyResultTo suggests for the order's document: DocumentName plus the file's extension for a temporary
// document that has one, else empty.
std::string CopySuggestedName(const TPrintOrder* order);

// Deletes ResultFile and the signing program's "<ResultFile>.out.pdf" (now, or at program end) and empties
// ResultFile.
void DeleteResultFile(TPrintOrder* order);

// The after-PDF window as the output road opens it: the widget layer installs it; without one nothing is shown.
using TAfterPdfWindow = std::function<void(TPrintOrder*& order)>;
void setAfterPdfWindow(TAfterPdfWindow window);
void RunAfterPdfWindow(TPrintOrder*& order);
