#pragma once
// The import run of a locking-plan sheet: per data row a door, a cylinder and a single key, per group-key column a
// group key with its key group and the links the matrix marks express, or the links of a co-locking column. Works
// on MainDB in one write access and one update bracket; quantities go through "imptotal" and the closing sweeps.
#include "import/ImportPlanUnit.h"

#include <cstdint>

// Cylinder naming, in the order of the window's choice.
enum TCylinderNaming : int {
    cnClosingAndLength = 0,
    cnDoorName = 1,
    cnClosingAndDoor = 2,
    cnCylinderColumn = 3,
    cnCylinderColumnAndLength = 4,
    cnNoCylinders = 5,
};

struct TPlanImportOptions {
    int CylinderNaming = cnClosingAndLength;
    bool AddCounts = true;
    bool SeekByPos = false;
    bool WantDoubleDoors = true;
    bool MultiCylsPerDoor = false;
    bool IgnoreZeroCount = false;
    bool InformAboutNewItems = false;
    bool AddToOldCount = false;
    std::int32_t KeySystemID = 1;
    std::int32_t DefaultBuilding = 0; // none
};

enum class TPlanImportOutcome {
    NotStarted, // a missing column, no database, access or save refused: nothing written, the window stays open
    Imported,   // the run went through the write bracket: the window closes with result 1
    Cancelled,  // the user stopped the run: nothing of it saved, the window stays open unless it was closed
};

// Whether the columns the cylinder naming needs are present.
bool NamingColumnsPresent(const TPlanTerms& terms, int naming);
// The length text of a data row from the two length columns.
std::string CylinderLengthText(const TPlanSheet& sheet, int row);

// The whole run on MainDB. Messages go through the dialog host, the wait panel through its factory.
TPlanImportOutcome RunPlanImport(const TPlanSheet& sheet, const TPlanImportOptions& options);
