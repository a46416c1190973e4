#pragma once
// The main window's "Drucken ..." and its export commands reach the page shown through RunPagePrint; each page that
// prints its list registers how here, from its folder's installer. A page without a registered print tells the
// user that the function is not available yet.
#include <functional>

// Prints (exportList false) or exports (true, the spreadsheet output preselected) the page's list; true when the
// page printed (a grid page: handed its grid to the print window).
using TPagePrint = std::function<bool(bool exportList)>;

// A null print removes the page's registration.
void registerPagePrint(int page, TPagePrint print);
bool hasPagePrint(int page);
// The page's print, or the "not available yet" notice (false) when it has none.
bool RunPagePrint(int page, bool exportList);
