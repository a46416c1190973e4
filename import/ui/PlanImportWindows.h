#pragma once
// The open dialog of the XML and KWD imports and the window of the import journal, given to the imports (the logic
// asks them through its seams in import/PlanFileSeams.h).
void InstallPlanImportWindows();
