#pragma once
// What each window of import/ contributes to the program's import service (IImportViews). A window fills its slots
// in its own install function, called from InstallImportViews(); an empty slot answers that the function is not
// available.
#include <functional>

struct TImportViewSlots {
    std::function<void()> ImportLockingPlanSheet;
    std::function<void()> ImportKwdFile;
    std::function<void()> ImportXmlFile;
    std::function<void(int page, int kind)> ExecuteImportForm;
    std::function<void()> RunImportJournalDialog;
    std::function<bool()> RunAutoImport; // true when the import succeeded

    bool complete() const
    {
        return ImportLockingPlanSheet && ImportKwdFile && ImportXmlFile && ExecuteImportForm &&
               RunImportJournalDialog && RunAutoImport;
    }
};
