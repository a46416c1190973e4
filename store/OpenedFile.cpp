#include "store/OpenedFile.h"

#include "platform/FileIdentity.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

TOpenedFile::TOpenedFile(std::string name, bool followLinks) : m_name(std::move(name)), m_followLinks(followLinks)
{
    m_file = followLinks ? fileItselfPath(m_name) : m_name;
}

std::string TOpenedFile::nameLeadsElsewhere() const
{
    if (!m_followLinks || m_name.empty())
        return {};
    // Asked by path, not by the file's identity: a save puts a new file in the place of the old one, which leaves
    // the name leading to the same place.
    std::string now = fileItselfPath(m_name);
    if (now == m_file)
        return {};
    // A folder that is not there (a share not mounted behind a link, a stick pulled out) leads nowhere: the file is
    // missing for now, which the reads tell, not moved.
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::path(now).parent_path(), error))
        return {};
    return now;
}

bool isLinkLoop(const std::string& name)
{
    struct stat st = {};
    return !name.empty() && ::stat(name.c_str(), &st) != 0 && errno == ELOOP;
}
