// The document's zip container: unpacked into memory on opening, packed again on saving; a .doc or .rtf comes in
// and a PDF goes out through the converter.
#include "output/WordDocInternal.h"
#include "output/WordDocOLEUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/TextChars.h"
#include "foundation/ZipReader.h"
#include "foundation/ZipWriter.h"
#include "platform/FileLock.h"

#include <algorithm>
#include <filesystem>

int WordState = kWordStateUnknown;

namespace fs = std::filesystem;

namespace worddoc
{

namespace
{

bool g_keepWordRunning = false;

constexpr std::string_view kWordMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kTemplateMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr std::string_view kDocumentMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

std::string lowerExtension(const std::string& fileName)
{
    return asciiLowerCopy(fs::path(fileName).extension().string());
}

// The main story's part name from the package relationships; "word/document.xml" when they name none.
std::string mainPartName(const std::string& rels)
{
    for (std::size_t pos = rels.find("<Relationship"); pos != std::string::npos;
         pos = rels.find("<Relationship", pos + 1)) {
        const std::size_t e = tagEnd(rels, pos);
        if (e == std::string::npos)
            break;
        const std::string_view tag = std::string_view(rels).substr(pos, e - pos);
        if (attributeOf(tag, "Type").ends_with("/officeDocument")) {
            std::string target = attributeOf(tag, "Target");
            while (target.starts_with('/'))
                target.erase(0, 1);
            if (!target.empty())
                return target;
        }
    }
    return "word/document.xml";
}

// The prefix bound to WordprocessingML in the story's root element; "w" when it binds none.
std::string namespacePrefix(const std::string& xml)
{
    const std::size_t ns = xml.find(std::string("\"") + std::string(kWordMainNamespace) + "\"");
    if (ns == std::string::npos)
        return "w";
    const std::size_t colon = xml.rfind("xmlns:", ns);
    if (colon == std::string::npos)
        return "w";
    const std::size_t nameStart = colon + 6;
    std::size_t nameEnd = nameStart;
    while (nameEnd < ns && xml[nameEnd] != '=' && xml[nameEnd] != ' ')
        ++nameEnd;
    return nameEnd > nameStart ? xml.substr(nameStart, nameEnd - nameStart) : "w";
}

} // namespace

} // namespace worddoc

bool WordAvailable()
{
    WordState = kWordStateCanStart;
    return true;
}

void SetKeepWordRunning(bool flag)
{
    worddoc::g_keepWordRunning = flag;
}

bool KeepWordRunning()
{
    return worddoc::g_keepWordRunning;
}

TWordOLE::~TWordOLE()
{
    CloseDocument();
}

bool TWordOLE::fail(TWordError error)
{
    m_error = error;
    return false;
}

bool TWordOLE::Connect()
{
    m_connected = true;
    WordState = kWordStateCanStart;
    return true;
}

bool TWordOLE::OpenDocument(const std::string& fileName, bool readOnly)
{
    m_error = TWordError::None;
    if (fileName.empty())
        return fail(TWordError::NoDocument);
    if (!isRegularFile(fileName))
        return fail(TWordError::Unreadable);
    if (!m_connected && !Connect())
        return false;
    CloseDocument();
    const std::string extension = worddoc::lowerExtension(fileName);
    bool loaded = false;
    if (extension == ".docx" || extension == ".dotx") {
        loaded = loadContainer(fileName);
    } else if (extension == ".doc" || extension == ".rtf") {
        const std::string work = worddoc::makeWorkFolder();
        if (work.empty())
            return fail(TWordError::ConverterFailed);
        const std::string converted = work + "template.docx";
        TWordError error = TWordError::None;
        loaded = ConvertWithLibreOffice(fileName, "docx:MS Word 2007 XML", converted, error) ? loadContainer(converted)
                                                                                             : fail(error);
        worddoc::removeWorkFolder(work);
    } else {
        return fail(TWordError::Refused);
    }
    if (!loaded) {
        m_members.clear();
        return false;
    }
    m_open = true;
    m_readOnly = readOnly;
    FileName = fileName;
    return true;
}

bool TWordOLE::loadContainer(const std::string& fileName)
{
    TZipReader zip;
    if (!zip.open(fileName))
        return fail(TWordError::Unreadable);
    m_members.clear();
    for (const std::string& name : zip.names()) {
        Member member{name, {}};
        if (!zip.read(name, member.bytes))
            return fail(TWordError::Unreadable);
        if (asciiLowerCopy(name).ends_with("vbaproject.bin"))
            return fail(TWordError::Refused);
        m_members.push_back(std::move(member));
    }
    std::string rels;
    std::string mainName = "word/document.xml";
    const auto relsIt =
        std::find_if(m_members.begin(), m_members.end(), [](const Member& m) { return m.name == "_rels/.rels"; });
    if (relsIt != m_members.end())
        mainName = worddoc::mainPartName(relsIt->bytes);
    const auto typesIt = std::find_if(m_members.begin(), m_members.end(),
                                      [](const Member& m) { return m.name == "[Content_Types].xml"; });
    if (typesIt != m_members.end() && typesIt->bytes.find("macroEnabled") != std::string::npos)
        return fail(TWordError::Refused);
    const auto mainIt =
        std::find_if(m_members.begin(), m_members.end(), [&](const Member& m) { return m.name == mainName; });
    if (mainIt == m_members.end())
        return fail(TWordError::Unreadable);
    m_main = static_cast<std::size_t>(mainIt - m_members.begin());
    m_prefix = worddoc::namespacePrefix(mainIt->bytes);
    return true;
}

void TWordOLE::CloseDocument()
{
    FileName.clear();
    m_members.clear();
    m_open = false;
    m_readOnly = false;
    m_hasSelection = false;
}

bool TWordOLE::SaveAs(const std::string& fileName, int format)
{
    m_error = TWordError::None;
    if (!m_open || fileName.empty())
        return fail(TWordError::NoDocument);
    if (format != kWordFormatDocx && format != kWordFormatPdf)
        return fail(TWordError::BadFormat);
    if ((m_readOnly && fileName == FileName) || isFileLockedByOther(fileName))
        return fail(TWordError::CannotReplace);
    TZipWriter zip;
    for (const Member& member : m_members) {
        if (member.name == "[Content_Types].xml") {
            // A template saved as a document is a document.
            std::string types = member.bytes;
            for (std::size_t pos = types.find(worddoc::kTemplateMainType); pos != std::string::npos;
                 pos = types.find(worddoc::kTemplateMainType, pos))
                types.replace(pos, worddoc::kTemplateMainType.size(), worddoc::kDocumentMainType);
            zip.add(member.name, types);
        } else {
            zip.add(member.name, member.bytes);
        }
    }
    if (format == kWordFormatDocx) {
        if (!isOk(zip.save(fileName)))
            return fail(TWordError::WriteFailed);
        return isRegularFile(fileName) || fail(TWordError::WriteFailed);
    }
    const std::string work = worddoc::makeWorkFolder();
    if (work.empty())
        return fail(TWordError::WriteFailed);
    const std::string docx = work + "document.docx";
    bool ok = isOk(zip.save(docx));
    if (!ok)
        m_error = TWordError::WriteFailed;
    else
        ok = ConvertWithLibreOffice(docx, "pdf", fileName, m_error);
    worddoc::removeWorkFolder(work);
    return ok && isRegularFile(fileName);
}
