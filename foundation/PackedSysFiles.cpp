/*
 * Passes reads of packed files to one replaceable function held in a local static; while that is
 * unset, reads give an empty string.
 */
#include "foundation/PackedSysFiles.h"

namespace
{

TSectionFileReader& sectionReader()
{
    static TSectionFileReader reader;
    return reader;
}

} // namespace

void setSectionFileReader(TSectionFileReader reader)
{
    sectionReader() = std::move(reader);
}

std::string ReadSectionSysFile(const std::string& group, const std::string& relativePath)
{
    return sectionReader() ? sectionReader()(group, relativePath) : std::string();
}
