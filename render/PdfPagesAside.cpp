#include "render/PdfPagesAside.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <hpdf.h>
#include <hpdf_conf.h>
#include <hpdf_gstate.h>
#include <hpdf_list.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <unistd.h>

namespace
{

// Where a page's bytes lie in the file: the page dictionary's entries, then the content stream's entries, then the
// content stream with its keywords. libharu writes each object as "<<\n", its entries and ">>" (a stream's data
// after that), so the emptied objects hand it exactly those pieces.
struct TAsideRecord {
    TPdfPagesAside* file;
    std::uint64_t offset;
    std::uint32_t pageEntries;
    std::uint32_t contentEntries;
    std::uint64_t contentStream;
    HPDF_Stream target; // the save's stream, from the content's entries to its end
};

constexpr std::string_view kDictStart = "<<\012";
constexpr std::string_view kDictEnd = ">>";
constexpr std::string_view kStreamStart = "\012stream\015\012";
constexpr std::string_view kStreamEnd = "\012endstream";

// The content stream dictionary holds the record; the page finds it there.
TAsideRecord* recordOf(HPDF_Dict contents)
{
    return static_cast<TAsideRecord*>(contents->attr);
}

HPDF_STATUS writePageEntries(HPDF_Dict page, HPDF_Stream stream)
{
    const TAsideRecord* r = recordOf(static_cast<HPDF_PageAttr>(page->attr)->contents);
    return r->file->copyInto(stream, r->offset, r->pageEntries);
}

HPDF_STATUS writeContentEntries(HPDF_Dict contents, HPDF_Stream stream)
{
    TAsideRecord* r = recordOf(contents);
    r->target = stream;
    return r->file->copyInto(stream, r->offset + r->pageEntries, r->contentEntries);
}

// After the content's ">>": its data, which follows a dictionary only where it has a stream of its own.
HPDF_STATUS writeContentStream(HPDF_Dict contents)
{
    TAsideRecord* r = recordOf(contents);
    HPDF_Stream target = r->target;
    r->target = nullptr;
    if (!target)
        return HPDF_SetError(contents->error, HPDF_INVALID_STREAM, 0);
    return r->file->copyInto(target, r->offset + r->pageEntries + r->contentEntries, r->contentStream);
}

void freeRecord(HPDF_Dict contents)
{
    HPDF_FreeMem(contents->mmgr, contents->attr);
    contents->attr = nullptr;
}

// The object as libharu's save writes it; false when it could not be written.
bool serialized(HPDF_Dict object, std::string& bytes)
{
    bytes.clear();
    const auto append = [](HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size) -> HPDF_STATUS {
        try {
            static_cast<std::string*>(stream->attr)->append(reinterpret_cast<const char*>(data), size);
        } catch (const std::bad_alloc&) {
            return HPDF_FAILD_TO_ALLOC_MEM;
        }
        return HPDF_OK;
    };
    HPDF_Stream stream = HPDF_CallbackWriter_New(object->mmgr, append, &bytes);
    if (!stream)
        return false;
    const HPDF_STATUS status = HPDF_Obj_WriteValue(object, stream, nullptr);
    HPDF_Stream_Free(stream);
    return status == HPDF_OK;
}

// Frees the dictionary's entries (the objects they point to through the cross-reference table stay).
void empty(HPDF_Dict dict)
{
    for (HPDF_UINT i = 0; i < dict->list->count; ++i) {
        if (auto* element = static_cast<HPDF_DictElement>(HPDF_List_ItemAt(dict->list, i))) {
            HPDF_Obj_Free(dict->mmgr, element->value);
            HPDF_FreeMem(dict->mmgr, element);
        }
    }
    HPDF_List_Clear(dict->list);
}

// A page libharu would write as it stands: between drawing objects, no saved graphics state open, its content
// still its own.
bool atRest(HPDF_Page page)
{
    auto* attr = static_cast<HPDF_PageAttr>(page->attr);
    HPDF_Dict contents = attr ? attr->contents : nullptr;
    return contents && contents->stream && attr->stream == contents->stream &&
           contents->stream->type == HPDF_STREAM_MEMORY && !contents->attr && !contents->free_fn &&
           !contents->filterParams && !page->write_fn && !page->after_write_fn &&
           attr->gmode == HPDF_GMODE_PAGE_DESCRIPTION && attr->gstate && !attr->gstate->prev;
}

} // namespace

TPdfPagesAside::TPdfPagesAside(std::string folder) : m_folder(std::move(folder)) {}

TPdfPagesAside::~TPdfPagesAside()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TPdfPagesAside::open()
{
    if (m_failed)
        return false;
    if (m_fd >= 0)
        return true;
    std::string folder = m_folder.empty() ? userTempFolder() : m_folder;
    if (folder.empty()) {
        m_failed = true;
        return false;
    }
    // Unnamed, so nothing is left behind however the program ends; where the file system cannot, a named file
    // whose name goes at once.
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Another run of the user that ended may just have removed the empty shared folder: it is made again.
    if (m_fd < 0 && errno == ENOENT && m_folder.empty()) {
        folder = userTempFolder();
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (m_fd < 0) {
        std::string name;
        m_fd = openTempFileIn(folder, name, "Pages", ".tmp", 0600);
        if (m_fd >= 0)
            ::unlink(name.c_str());
    }
    m_failed = m_fd < 0;
    return !m_failed;
}

bool TPdfPagesAside::append(const std::string& bytes)
{
    if (writeAll(m_fd, bytes) != bytes.size()) {
        // The pages already aside stay readable where they are; the next ones stay in memory.
        m_failed = true;
        return false;
    }
    m_end += bytes.size();
    return true;
}

bool TPdfPagesAside::setAside(void* handle)
{
    auto page = static_cast<HPDF_Page>(handle);
    if (!page || !atRest(page) || !open())
        return false;
    auto* attr = static_cast<HPDF_PageAttr>(page->attr);
    HPDF_Dict contents = attr->contents;

    std::string pageBytes;
    std::string contentBytes;
    // The page first, as the save writes it; it reaches its content only by reference.
    if (!serialized(page, pageBytes) || !serialized(contents, contentBytes))
        return false;
    auto* length = static_cast<HPDF_Number>(HPDF_Dict_GetItem(contents, "Length", HPDF_OCLASS_NUMBER));
    if (!length || length->value < 0)
        return false;
    const std::size_t streamBytes = kStreamStart.size() + static_cast<std::size_t>(length->value) + kStreamEnd.size();
    const std::size_t frame = kDictStart.size() + kDictEnd.size();
    if (pageBytes.size() < frame || contentBytes.size() < frame + streamBytes)
        return false;
    const std::size_t pageEntries = pageBytes.size() - frame;
    const std::size_t contentEntries = contentBytes.size() - frame - streamBytes;
    const std::string_view content = contentBytes;
    if (!pageBytes.starts_with(kDictStart) || !pageBytes.ends_with(kDictEnd) || !content.starts_with(kDictStart) ||
        content.substr(kDictStart.size() + contentEntries, kDictEnd.size() + kStreamStart.size()) !=
            std::string(kDictEnd) + std::string(kStreamStart) ||
        !content.ends_with(kStreamEnd))
        return false;

    auto* record = static_cast<TAsideRecord*>(HPDF_GetMem(contents->mmgr, sizeof(TAsideRecord)));
    if (!record)
        return false;
    *record = {this,        m_end,  static_cast<std::uint32_t>(pageEntries), static_cast<std::uint32_t>(contentEntries),
               streamBytes, nullptr};
    pageBytes.erase(pageBytes.size() - kDictEnd.size()).erase(0, kDictStart.size());
    pageBytes.append(content.substr(kDictStart.size(), contentEntries));
    pageBytes.append(content.substr(content.size() - streamBytes));
    std::string().swap(contentBytes);
    if (!append(pageBytes)) {
        HPDF_FreeMem(contents->mmgr, record);
        return false;
    }

    // The page keeps its place in the page tree (its class counts it) and its attributes, which lead the save to
    // the record; the content's length object stays in the cross-reference table with its value set.
    empty(page);
    HPDF_GState_Free(page->mmgr, attr->gstate);
    attr->gstate = nullptr;
    attr->fonts = nullptr; // these pointed into the freed resources
    attr->xobjects = nullptr;
    attr->ext_gstates = nullptr;
    attr->stream = nullptr;
    page->before_write_fn = nullptr;
    page->write_fn = &writePageEntries;

    empty(contents);
    HPDF_Stream_Free(contents->stream);
    contents->stream = nullptr;
    contents->filter = HPDF_STREAM_FILTER_NONE;
    contents->attr = record;
    contents->before_write_fn = nullptr;
    contents->write_fn = &writeContentEntries;
    contents->after_write_fn = &writeContentStream;
    contents->free_fn = &freeRecord;
    return true;
}

unsigned long TPdfPagesAside::copyInto(void* stream, std::uint64_t offset, std::uint64_t count)
{
    auto target = static_cast<HPDF_Stream>(stream);
    // libharu's save reports only errors set on the document, not the codes its writers return.
    const auto failed = [target](HPDF_STATUS status) { return HPDF_SetError(target->error, status, 0); };
    if (m_fd < 0)
        return failed(HPDF_FILE_IO_ERROR);
    constexpr std::size_t kBuffer = 64 * 1024;
    if (m_buffer.size() < kBuffer) {
        try {
            m_buffer.resize(kBuffer);
        } catch (const std::bad_alloc&) {
            return failed(HPDF_FAILD_TO_ALLOC_MEM);
        }
    }
    while (count > 0) {
        const ssize_t n =
            ::pread(m_fd, m_buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(count, kBuffer)),
                    static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(HPDF_FILE_IO_ERROR);
        const HPDF_STATUS status =
            HPDF_Stream_Write(target, reinterpret_cast<const HPDF_BYTE*>(m_buffer.data()), static_cast<HPDF_UINT>(n));
        if (status != HPDF_OK)
            return failed(status);
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::uint64_t>(n);
    }
    return HPDF_OK;
}
