#pragma once
// The pages of a long document that are drawn for good leave memory: each page's objects are written, as the save
// would write them, into an unnamed temporary file, and libharu keeps of them only empty objects that copy those
// bytes back into the save. The PDF is the same byte for byte; what a page still costs in memory is its place in
// libharu's lists and cross-reference table, which the save needs anyway.
#include <cstdint>
#include <string>
#include <vector>

class TPdfPagesAside
{
public:
    // folder empty: the user's temporary folder. The file is made at the first page set aside.
    explicit TPdfPagesAside(std::string folder = {});
    ~TPdfPagesAside();
    TPdfPagesAside(const TPdfPagesAside&) = delete;
    TPdfPagesAside& operator=(const TPdfPagesAside&) = delete;

    // Writes the page (an HPDF_Page) aside and frees what libharu held of it; false when it stays as it was: a
    // page not at rest between drawing objects, already aside, or no file to write to (then no later page is
    // tried). The page must not be drawn on afterwards.
    bool setAside(void* page);
    // The bytes written aside so far.
    std::uint64_t size() const { return m_end; }

    // Copies count bytes from offset in the file into the libharu stream; libharu's status (0 for success).
    unsigned long copyInto(void* stream, std::uint64_t offset, std::uint64_t count);

private:
    bool open();
    bool append(const std::string& bytes);

    std::string m_folder;
    int m_fd = -1;
    bool m_failed = false;
    std::uint64_t m_end = 0;
    std::vector<char> m_buffer; // for the copies at the save
};
