#include "shell/WinHelpers.h"

#include "foundation/TextChars.h"

#include <algorithm>

TRowMetrics gRowMetrics;

namespace
{

std::string_view withoutFolder(std::string_view path)
{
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
    if (width < workArea.width() && height == workArea.height())
        height -= 20;
    const int left = std::max(workArea.left() + (workArea.width() - width - leftReserve) / 2, workArea.left());
    const int top = workArea.top() + (workArea.height() - height) / 2;
    return QRect(left, top, width, height);
}

int shrinkFontLowerBound(int size)
{
    const int third = size / 3;
    return third < 4 ? 8 : third * 2;
}

std::string exportDialogFileName(std::string_view given, std::string_view current, bool firstUse)
{
    if (firstUse)
        return given.empty() ? std::string("Export") : std::string(withoutFolder(given));
    const std::string_view name = withoutFolder(given.empty() ? current : given);
    for (std::string_view ext : {".xlsx", ".csv"})
        if (endsWithIgnoringAsciiCase(name, ext))
            return std::string(name.substr(0, name.size() - ext.size()));
    return std::string(current);
}

std::string pdfDialogFileName(std::string_view given, std::string_view current, bool firstUse,
                              std::string_view defaultName)
{
    if (firstUse)
        return given.empty() ? std::string(defaultName) + ".pdf" : std::string(withoutFolder(given));
    const std::string_view name = withoutFolder(given.empty() ? current : given);
    return std::string(endsWithIgnoringAsciiCase(name, ".pdf") ? name : current);
}

std::string savedFileName(std::string_view file, const std::vector<std::string>& kept, std::string_view extension)
{
    const std::string_view name = withoutFolder(file);
    if (name.empty() || std::any_of(kept.begin(), kept.end(), [name](const std::string& ext) {
            return name.size() > ext.size() && endsWithIgnoringAsciiCase(name, ext);
        }))
        return std::string(file);
    return std::string(file) + std::string(extension);
}

const std::vector<std::string>& DocumentSaveExtensions()
{
    static const std::vector<std::string> extensions{".pdf", ".docx", ".doc", ".odt", ".rtf"};
    return extensions;
}

TTabSplit splitAtFirstTab(std::string_view text)
{
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos)
        return {text, {}, false};
    return {text.substr(0, tab), text.substr(tab + 1), true};
}
