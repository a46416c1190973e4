#pragma once
// Where the views of the pages plug into the main window: each view registers a maker for its page before the
// main window is made. The main window calls the maker on the first use of the page, keeps the frame for the rest
// of the run, and takes it as the page's IPageView when the frame implements it. A page without a maker shows a
// plain frame with the page's name.
#include <functional>
#include <string>

class QWidget;

// Makes the page's frame as a child of owner, with the set-up the page needs after creation done.
using TPageFrameMaker = std::function<QWidget*(QWidget* owner)>;

// Replaces the maker of page 0..12 (an empty maker restores the plain frame); other numbers are ignored.
void registerPageFrameMaker(int page, TPageFrameMaker maker);
const TPageFrameMaker& pageFrameMaker(int page);

// Opens a help file (full path) on the help page; the help viewer registers it. False when it was not opened.
using THelpFileOpener = std::function<bool(const std::string& path)>;
void registerHelpFileOpener(THelpFileOpener opener);
const THelpFileOpener& helpFileOpener();
