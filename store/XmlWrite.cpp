// The document object: name table, top elements, clearing, and writing the tree back to a file.
#include "store/XmlUnit.h"

#include "foundation/MarkupEscape.h"
#include "foundation/StatusMsgList.h"
#include "foundation/Utf16.h"
#include "foundation/WideSLUnit.h"
#include "platform/AtomicFile.h"
#include "store/ItemLockUnit.h"
#include "store/XmlFilelist.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Counted in UTF-16 units of the buffer, not in bytes of the file.
constexpr std::size_t kWritePortion = 204800;

bool needsMarkup(std::u16string_view text)
{
    return text.find_first_of(u"'\"<>&") != std::u16string_view::npos;
}

// A CDATA section ends at the first "]]>", so a text holding one of these marks must not be
// wrapped in CDATA; appendText() escapes it instead.
bool holdsCdataOrCommentMark(std::u16string_view text)
{
    for (std::u16string_view mark : {u"<![CDATA[", u"]]>", u"<!--", u"-->"})
        if (text.find(mark) != std::u16string_view::npos)
            return true;
    return false;
}

std::u16string_view trimmed(std::u16string_view s)
{
    while (!s.empty() && s.front() <= u' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() <= u' ')
        s.remove_suffix(1);
    return s;
}

// Writes a tree depth first into one UTF-16 buffer, which goes to the descriptor in converted
// portions. The caller keeps ownership of the descriptor and closes it. Any false return means the
// file is incomplete and must be discarded.
class XmlWriter
{
public:
    XmlWriter(const TOlvarXmlFile& doc, int fd) : m_doc(doc), m_fd(fd) {}

    bool write(TOlvarXmlNode& root)
    {
        if (m_doc.writeBom) {
            // The mark goes out as raw bytes ahead of the buffer, so it bypasses the conversion in
            // flushBuffer().
            const std::string_view bom = m_doc.utf16Output ? std::string_view("\xFF\xFE", 2) : "\xEF\xBB\xBF";
            if (writeAll(m_fd, bom) != bom.size())
                return false;
        }
        m_buffer = m_doc.utf16Output ? u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                     : u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
        // The root is only a holder: its children are written without indent and its own name
        // never appears.
        for (const auto& child : root.children)
            if (!element(*child, {}))
                return false;
        return flushBuffer();
    }

private:
    bool element(TOlvarXmlNode& node, const std::u16string& indent)
    {
        // An attribute list takes precedence over the stored attribute text and replaces it, so
        // writing changes the node. Each line is split at its first '=': a=b=c becomes a="b=c".
        if (node.attributes) {
            std::u16string rebuilt;
            for (int i = 0; i < node.attributes->GetCount(); ++i) {
                const std::u16string& line = node.attributes->getW(i);
                const std::size_t eq = line.find(u'=');
                if (!rebuilt.empty())
                    rebuilt += u' ';
                rebuilt += line.substr(0, eq) + u"=\"" + markupEscaped(std::u16string_view(line).substr(eq + 1)) + u'"';
            }
            node.attributeText = std::move(rebuilt);
        }
        const std::u16string& name = node.nodeNameW();
        // Trimming drops the blank left after the name when there are no attributes. The view
        // refers to a temporary, so it has to be copied into head within this statement.
        const std::u16string head(trimmed(name + u' ' + node.attributeText));
        // A node marked empty that has since gained text or children is written in full; an
        // unmarked node without content becomes an opening and a closing tag.
        if (node.isEmpty && node.text.empty() && node.children.empty()) {
            m_buffer += indent + u'<' + head + u" />\r\n";
        } else {
            m_buffer += indent + u'<' + head + u'>';
            if (!node.children.empty()) {
                m_buffer += u"\r\n";
                const std::u16string inner = indent + u'\t';
                for (const auto& child : node.children)
                    if (!element(*child, inner))
                        return false;
                // Text of a node with children is written after the last child, wherever it stood
                // before.
                appendText(node.text);
                m_buffer += indent;
            } else {
                appendText(node.text);
            }
            m_buffer += u"</" + name + u">\r\n";
        }
        // Checked only once an element is closed, so the buffer may exceed the portion, but a
        // flush never cuts through a tag or a text.
        return m_buffer.size() <= kWritePortion || flushBuffer();
    }

    void appendText(std::u16string_view text)
    {
        if (text.empty())
            return;
        if (m_doc.allowCdata && needsMarkup(text) && !holdsCdataOrCommentMark(text))
            m_buffer += u"<![CDATA[" + std::u16string(text) + u"]]>";
        else
            m_buffer += markupEscaped(text);
    }

    bool flushBuffer()
    {
        const std::string bytes = m_doc.utf16Output ? unitsToUtf16LEBytes(m_buffer) : utf16ToUtf8(m_buffer);
        m_buffer.clear();
        return writeAll(m_fd, bytes) == bytes.size();
    }

    const TOlvarXmlFile& m_doc;
    int m_fd;
    std::u16string m_buffer;
};

} // namespace

TOlvarXmlFile::TOlvarXmlFile(TXmlFilelist* fileList)
{
    // The document has its root and empty tables before the list gets to know it.
    clear();
    if (fileList)
        fileList->addDatabase(this);
}

TOlvarXmlFile::~TOlvarXmlFile()
{
    if (m_fileList)
        m_fileList->detachDatabase(this);
    m_knownTables.clear();
    m_root.reset();
}

void TOlvarXmlFile::resetCaches()
{
    m_lastId.clear();
    m_lastIdNode = nullptr;
    // The cached table elements belong to the tree about to go.
    m_knownTables.clear();
    if (m_tables)
        m_tables->clear();
}

// The order matters: caches pointing into the tree go first, then the tree, then the names its
// nodes refer to by index. The new root comes last, as its name has to be entered in the emptied
// table.
void TOlvarXmlFile::clear()
{
    m_fileName.clear();
    m_fileInfo = {};
    resetCaches();
    m_root.reset();
    m_names.clear();
    m_nameIndex.clear();
    modified = false;
    parseError = false;
    m_root = std::make_unique<TOlvarXmlNode>(this, nullptr);
    m_root->nameIndex = nameIndex(std::u16string_view(u"_Root"));
}

// A name's index is its position in m_names, so the size is read before the name is appended: with
// two names held, a new one gets 2. Vector and map must grow together, and an index stays valid
// until clear().
std::int32_t TOlvarXmlFile::nameIndex(std::u16string_view name)
{
    const std::u16string key(name);
    if (auto it = m_nameIndex.find(key); it != m_nameIndex.end())
        return it->second;
    const auto index = static_cast<std::int32_t>(m_names.size());
    m_names.push_back(key);
    m_nameIndex.emplace(key, index);
    return index;
}

std::int32_t TOlvarXmlFile::nameIndex(std::string_view name)
{
    return nameIndex(std::u16string_view(utf8ToUtf16(name)));
}

// Unlike nameIndex(), a lookup never enters the name; -1 means unknown, and nameAt() answers that
// with an empty name.
std::int32_t TOlvarXmlFile::findName(std::u16string_view name) const
{
    const auto it = m_nameIndex.find(std::u16string(name));
    return it == m_nameIndex.end() ? -1 : it->second;
}

std::int32_t TOlvarXmlFile::findName(std::string_view name) const
{
    return findName(std::u16string_view(utf8ToUtf16(name)));
}

const std::u16string& TOlvarXmlFile::nameAt(std::int32_t index) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::u16string empty;
    return index >= 0 && index < nameCount() ? m_names[static_cast<std::size_t>(index)] : empty;
}

TOlvarXmlNode* TOlvarXmlFile::topElement(std::string_view name)
{
    return m_root ? m_root->firstChildNamed(name) : nullptr;
}

TOlvarXmlNode* TOlvarXmlFile::ensurePath(std::string_view topName, std::string_view childName)
{
    // Without a root the whole document is reset, file name included.
    if (!m_root)
        clear();
    // topName plays no part in this lookup; it only names a newly made top element, "Root" if it
    // is empty.
    TOlvarXmlNode* top = m_root->firstChildNamed({});
    if (!top)
        top = m_root->addChild(topName.empty() ? std::string_view("Root") : topName);
    if (childName.empty())
        return top;
    if (TOlvarXmlNode* child = top->firstChildNamed(childName))
        return child;
    return top->addChild(childName);
}

// An empty name saves to the document's current file. The tree goes to a temporary file next to
// the target, which replaces it only once complete, so a failed write leaves the former file as it
// was.
bool TOlvarXmlFile::saveAs(const std::string& fileName)
{
    const std::string target = fileName.empty() ? m_fileName : fileName;
    if (target.empty() || !m_root)
        return false;
    const std::string temporary = createTempFileBeside(target, "Xml", ".tmp");
    if (temporary.empty()) {
        logStatus(3, Status::CannotCreateFile, "TOlvarXmlFile.saveAs()", {}, target);
        return false;
    }
    bool ok = false;
    // No O_CREAT: the temporary file must already exist.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) {
        XmlWriter writer(*this, fd);
        // Synced before the replacement, so that the target's name does not come to stand for data
        // not yet on disk.
        ok = writer.write(*m_root) && ::fsync(fd) == 0;
        // close() stands first so that it runs even after a failed write; its own error also
        // counts as a failure.
        ok = ::close(fd) == 0 && ok;
    }
    if (ok)
        ok = replaceFileWith(temporary, target);
    if (!ok) {
        ::unlink(temporary.c_str());
        logStatus(3, Status::FileWriteError, "TOlvarXmlFile.saveAs()", {}, target);
        return false;
    }
    // Reached only on success: after a failure the document keeps its name and its modified flag.
    // Size and time are read after the replacement, so they describe the new file.
    m_fileName = target;
    modified = false;
    getFileSizeAndTime(target, m_fileInfo);
    return true;
}
