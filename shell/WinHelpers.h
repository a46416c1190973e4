#pragma once
// The parts of the window and control helpers that need no widgets: the colours of input controls, the row
// metrics every list and grid draws with, window placement on a work area and the names the shared save dialogs
// propose.
#include <QRect>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Windows colour values (blue-green-red).
inline constexpr std::uint32_t kInputColour = 13697023;    // pale yellow: the field is being edited
inline constexpr std::uint32_t kReadOnlyColour = 16777215; // white: shown, not editable
inline constexpr std::uint32_t kGreyedColour = 13684944;   // grey: not available
inline constexpr std::uint32_t kOddRowColour = 15794152;
inline constexpr std::uint32_t kSelectedRowColour = 8388608; // navy
inline constexpr std::uint32_t kLinkColour = 16711680;       // blue

struct TRowMetrics {
    int textHeight = 6;
    int height = 16;
    int textTop = 0;
};
// Read by the list and grid drawing of all views; set once the main window measured its font.
extern TRowMetrics gRowMetrics;
// Row height = text height + 3, text top 1; answers the row height.
int setRowMetrics(int textHeight);

// Placement of a window of that size centred on the work area (a maximised window is made normal first by the
// caller). A width that fits beside a full-height window leaves 20 pixels of the height free.
QRect centeredOnWorkArea(const QRect& workArea, int width, int height, int leftReserve);

// ShrinkFontToFit never goes below this size: two thirds, but 8 for fonts under 12 points.
int shrinkFontLowerBound(int size);

// The file name the shared export dialog shows, ending in the extension of the kind it offers first (".xlsx" or
// ".csv"): on first use the given name without folder, or "Export"; later the given name, else the dialog's last
// one, either only when it ends in ".xlsx" or ".csv" (any case), which the kind's extension then replaces. The
// dialog takes a changed kind's extension in place of the name's last one: without one, the year of a dated name.
std::string exportDialogFileName(std::string_view given, std::string_view current, bool firstUse,
                                 std::string_view extension);
// A kind of file the program saves: its extension (lower case, with the dot), the German source text of its save
// dialog's title and the dialog's filter.
struct TSaveKind {
    std::string_view extension;
    std::string_view title;
    std::string_view filter;
};
// Every kind of file a document or an export is saved as; the first is PDF.
const std::vector<TSaveKind>& saveKinds();
// The kind a file name ends in (any case); PDF for a name that ends in none.
const TSaveKind& saveKindOf(std::string_view fileName);
// The extension of a kind the name ends in (any case, as the name spells it), empty when it ends in none: the dots
// of a date ("Personen 14.12.2026") make none.
std::string_view kindExtensionOf(std::string_view fileName);

// The name a document's save dialog proposes, with the extension of the document's kind: on first use the given
// name without folder, or defaultName (the translated "Dokument") with the extension; later a given name ending in
// that extension (any case), else the dialog's last name when it ends in it, else defaultName with it. A list's
// title ends in its date, whose dots would otherwise read as an extension.
std::string documentDialogFileName(std::string_view given, std::string_view current, bool firstUse,
                                   std::string_view defaultName, std::string_view extension);
// The file a save dialog writes for the file chosen: one whose name ends in one of the extensions kept (any case)
// stays; one ending in the extension of another kind has it replaced by the extension given (a Word document is
// never written under ".pdf"); any other gets the extension given, also when a dot stands in its name for another
// reason ("Personen 14.12.2026").
std::string savedFileName(std::string_view file, const std::vector<std::string>& kept, std::string_view extension);

// The text of a list row split at its first TAB: left part, right part, and whether there was a TAB.
struct TTabSplit {
    std::string_view left;
    std::string_view right;
    bool hasTab = false;
};
TTabSplit splitAtFirstTab(std::string_view text);
