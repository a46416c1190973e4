#pragma once
// What the XML and KWD imports need from the widget layer: the open dialog that picks the file and the window that
// shows a written import journal. import/ui installs both; without them no file is chosen and no journal shown.
#include <functional>
#include <string>
#include <vector>

struct TPlanOpenDialog {
    std::string title;
    std::string filter; // "Text|*.ext|Text|*.*" pairs
    std::string defaultExtension;
    std::string initialFolder; // empty: where the dialog was last
};

// True with the chosen existing file; false when cancelled.
using TPlanFileChooser = std::function<bool(const TPlanOpenDialog& dialog, std::string& fileName)>;
void setPlanFileChooser(TPlanFileChooser chooser);
bool choosePlanFile(const TPlanOpenDialog& dialog, std::string& fileName);

// Shows the journal lines modally; the caller keeps the lines.
using TImportJournalWindow = std::function<void(const std::vector<std::string>& lines)>;
void setImportJournalWindow(TImportJournalWindow window);
void ShowImportJournal(const std::vector<std::string>& lines);
