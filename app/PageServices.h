#pragma once
// What the handover folder's windows and the basket give the master-data pages, wired into the pages' seams: the
// keys page's cabinet rows, inventory dialog, stock overview, stamped key copies and double-lock window; the
// cylinders page's pinning display and editor and its stock overview; the holders grid's handover actions.
// frames/ and handover/ know nothing of each other; only the program's start-up joins them.
void InstallPageServices();
