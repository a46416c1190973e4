/*
 * Works out row sizes, window rectangles and proposed file names from plain values; the one piece
 * of state it changes is gRowMetrics, through setRowMetrics. kindExtensionOf searches the table of
 * saveKinds, and both saveKindOf and savedFileName build on its answer, so a new table entry
 * reaches them together. The export dialog's names go by their own pair, .xlsx and .csv. Functions
 * that return a string_view point into the caller's text, which must outlive the result.
 */
#include "shell/WinHelpers.h"

#include "foundation/TextChars.h"

#include <algorithm>

TRowMetrics gRowMetrics;

namespace
{

std::string_view withoutFolder(std::string_view path)
{
    // Both separators count, so C:\a/b.pdf gives b.pdf, and a path ending in a separator gives an
    // empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

int setRowMetrics(int textHeight)
{
    gRowMetrics.textHeight = textHeight;
    gRowMetrics.height = textHeight + 3;
    gRowMetrics.textTop = 1;
    return gRowMetrics.height;
}

QRect centeredOnWorkArea(const QRect& workArea, int width, int height, int leftReserve)
{
    width = std::min(width, workArea.width());
    height = std::min(height, workArea.height());
    // Tested after the clamping, so a window asked for taller than the work area counts as full
    // height: 800 x 1200 on 1920 x 1040 becomes 800 x 1020, with 10 pixels free above and below.
    if (width < workArea.width() && height == workArea.height())
        height -= 20;
    // Half the reserve shifts the window left: 800 wide on 1920 with 200 reserved starts at 460
    // instead of 560. The lower limit keeps a large reserve from pushing it past the left edge.
    const int left = std::max(workArea.left() + (workArea.width() - width - leftReserve) / 2, workArea.left());
    const int top = workArea.top() + (workArea.height() - height) / 2;
    return QRect(left, top, width, height);
}

int shrinkFontLowerBound(int size)
{
    // Integer division comes first: 14 gives 4 and so 8, 15 gives 5 and so 10.
    const int third = size / 3;
    return third < 4 ? 8 : third * 2;
}

std::string exportDialogFileName(std::string_view given, std::string_view current, bool firstUse,
                                 std::string_view extension)
{
    const auto withExtension = [extension](std::string_view name) {
        for (std::string_view ext : {".xlsx", ".csv"})
            if (endsWithIgnoringAsciiCase(name, ext))
                name.remove_suffix(ext.size());
        return std::string(name) + std::string(extension);
    };
    if (firstUse)
        return withExtension(given.empty() ? std::string_view("Export") : withoutFolder(given));
    for (const std::string_view name : {withoutFolder(given), withoutFolder(current)})
        for (std::string_view ext : {".xlsx", ".csv"})
            if (endsWithIgnoringAsciiCase(name, ext))
                return withExtension(name);
    return withExtension(withoutFolder(current));
}

const std::vector<TSaveKind>& saveKinds()
{
    // The first entry doubles as saveKindOf's answer for a name of no known kind, so PDF has to
    // stay in front.
    static const std::vector<TSaveKind> kinds{
        {".pdf", "PDF speichern", "PDF (*.pdf)"},
        {".docx", "Word-Dokument speichern", "Word (*.docx)"},
        {".doc", "Word-Dokument speichern", "Word 97-2003 (*.doc)"},
        {".odt", "Textdokument speichern", "OpenDocument (*.odt)"},
        {".rtf", "Textdokument speichern", "Rich Text (*.rtf)"},
        {".xlsx", "Excel-Tabelle speichern", "Excel (*.xlsx)"},
        {".xls", "Excel-Tabelle speichern", "Excel 97-2003 (*.xls)"},
        {".ods", "Tabelle speichern", "OpenDocument (*.ods)"},
        {".csv", "CSV-Datei speichern", "Text/CSV (*.csv)"},
    };
    return kinds;
}

std::string_view kindExtensionOf(std::string_view fileName)
{
    const std::string_view name = withoutFolder(fileName);
    // A name that is nothing but an extension, such as .pdf, has no kind.
    for (const TSaveKind& kind : saveKinds())
        if (name.size() > kind.extension.size() && endsWithIgnoringAsciiCase(name, kind.extension))
            return name.substr(name.size() - kind.extension.size());
    return {};
}

const TSaveKind& saveKindOf(std::string_view fileName)
{
    const std::string_view extension = kindExtensionOf(fileName);
    for (const TSaveKind& kind : saveKinds())
        if (!extension.empty() && endsWithIgnoringAsciiCase(extension, kind.extension))
            return kind;
    return saveKinds().front();
}

std::string documentDialogFileName(std::string_view given, std::string_view current, bool firstUse,
                                   std::string_view defaultName, std::string_view extension)
{
    if (firstUse)
        return given.empty() ? std::string(defaultName) + std::string(extension) : std::string(withoutFolder(given));
    const std::string_view name = withoutFolder(given.empty() ? current : given);
    if (endsWithIgnoringAsciiCase(name, extension))
        return std::string(name);
    if (endsWithIgnoringAsciiCase(current, extension))
        return std::string(current);
    return std::string(defaultName) + std::string(extension);
}

std::string savedFileName(std::string_view file, const std::vector<std::string>& kept, std::string_view extension)
{
    const std::string_view name = withoutFolder(file);
    if (name.empty() || std::any_of(kept.begin(), kept.end(), [name](const std::string& ext) {
            return name.size() > ext.size() && endsWithIgnoringAsciiCase(name, ext);
        }))
        return std::string(file);
    // The name is the tail of file, so cutting the extension's length off file keeps the folder.
    // Without a known kind nothing is cut: with .docx, "Personen 14.12.2026" becomes "Personen
    // 14.12.2026.docx".
    const std::string_view other = kindExtensionOf(name);
    return std::string(file.substr(0, file.size() - other.size())) + std::string(extension);
}

TTabSplit splitAtFirstTab(std::string_view text)
{
    // Further TABs stay in the right part.
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos)
        return {text, {}, false};
    return {text.substr(0, tab), text.substr(tab + 1), true};
}
