// The style sheets of a document and the declarations that match one element.
#include "render/HtmlUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "render/CssFilesUnit.h"
#include "render/HtmlEntities.h"

// Gathers a document's style sheets in source order and copies the declarations of matching rules
// onto an element. collectStyleSheets must run before computeStyle, which gives no style while
// there is no sheet set. The built-in sheet goes in first, so its declarations precede those of
// the document's own sheets.
const std::string_view kBuiltInStyleSheet =
    " td,th { vertical-align:middle; } p { margin-top:0.5em; margin-bottom:0.5em; } hr { width:100%; "
    "border-top:1px solid #808080; border-bottom:1px solid #808080; margin-top:0.3em; margin-bottom:0.3em; } "
    "body { color:black; }";

// Made on first use and marked as owned; later calls return the same set, so sheets add up in call
// order.
TStyleFiles* THtml::ensureStyleFiles()
{
    if (!m_styleFiles) {
        m_styleFiles = new TStyleFiles(m_list ? m_list->errors() : nullptr);
        m_ownsStyleFiles = true;
    }
    return m_styleFiles;
}

void THtml::collectStyleSheets()
{
    dropStyleFiles();
    if (!m_list)
        return; // nothing to style
    ensureStyleFiles()->addFile()->parseCssText(kBuiltInStyleSheet);

    std::int32_t position = 0;
    if (!findTag(tagHead, position))
        return;
    // Starts after the head tag found and stops at the next head tag, normally its end tag, so
    // links and styles in the body are not read.
    for (int i = position + 1; i < m_list->count(); ++i) {
        const TXmlElement& e = *m_list->item(i);
        if (e.tagId == tagHead)
            break;
        if (e.tagId == tagLink) {
            // The result is ignored: a sheet that cannot be loaded is skipped and the rest still
            // count.
            loadStyleSheetFile(e.getAttribute("href", true)); // whatever its rel or type
        } else if (e.tagId == tagStyle && e.kind == tStartTag) {
            if (const TXmlElement* content = e.textChild())
                ensureStyleFiles()->addFile()->parseCssText(content->text());
        }
    }
}

bool THtml::loadStyleSheetFile(std::string_view href)
{
    std::string path(href);
    if (path.empty())
        return false;
    if (!startsWithDriveOrUnc(path)) {
        const std::size_t slash = m_baseFileName.rfind('/');
        if (m_baseFileName.empty() || slash == std::string::npos)
            return false;
        // The cut keeps the slash: with base "a/b/page.html" it is at 3, so the folder passed is
        // "a/b/".
        makeAbsolutePath(std::string_view(m_baseFileName).substr(0, slash + 1), path);
    }
    std::string text;
    Status status = Status::NoError;
    loadTextFile(text, path, status);
    if (!isOk(status))
        return false;
    ensureStyleFiles()->addFile()->parseCssText(text);
    return true;
}

void THtml::computeStyle(TXmlElement& element) const
{
    // Cleared before any return, so an element that matches nothing ends with a null style, not an
    // old or empty one.
    element.computedStyle.reset();
    if (!element.owner() || !element.owner()->document() || !m_styleFiles)
        return;
    auto style = std::make_unique<TNamedValues>(m_list ? m_list->errors() : element.errors());
    // Copies are appended by sheet, then by rule, with no sorting by selector weight here.
    for (const auto& sheet : *m_styleFiles)
        for (const auto& rule : *sheet)
            if (rule->declarations() && rule->selectors() && rule->selectors()->matches(element))
                rule->declarations()->appendCopiesTo(*style);
    if (style->count() > 0)
        element.computedStyle = std::move(style);
}
