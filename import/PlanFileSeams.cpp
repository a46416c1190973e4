/*
 * Keeps one file chooser and one journal window for the whole program, each in a static made at
 * first use, so that installing works even during static initialisation.
 */
#include "import/PlanFileSeams.h"

#include <utility>

namespace
{

TPlanFileChooser& chooser()
{
    static TPlanFileChooser installed;
    return installed;
}

TImportJournalWindow& journalWindow()
{
    static TImportJournalWindow installed;
    return installed;
}

} // namespace

void setPlanFileChooser(TPlanFileChooser chooserFn)
{
    chooser() = std::move(chooserFn);
}

bool choosePlanFile(const TPlanOpenDialog& dialog, std::string& fileName)
{
    // A name left from an earlier call must not pass for a choice.
    fileName.clear();
    return chooser() && chooser()(dialog, fileName) && !fileName.empty();
}

void setImportJournalWindow(TImportJournalWindow window)
{
    journalWindow() = std::move(window);
}

void ShowImportJournal(const std::vector<std::string>& lines)
{
    if (journalWindow())
        journalWindow()(lines);
}
