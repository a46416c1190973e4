#include "platform/SiteRights.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct TSite {
    int id;
    std::string folder; // real path, no trailing "/"
    std::string model;
};

std::mutex g_sitesMutex;
// Never destroyed: scopes held by objects of the program's lifetime (the lock files' owners) end at exit, where a
// registry destroyed in its turn could already be gone.
std::vector<TSite>& sites()
{
    static auto* registry = new std::vector<TSite>;
    return *registry;
}
int g_nextSiteId = 0;

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The real path of path, links resolved, also where its last levels are not there yet: the real path of the nearest
// level that is, with the rest as written. Empty when no level resolves.
std::string realPathOf(const std::string& path)
{
    std::string head = withoutTrailingSlashes(path);
    std::string rest;
    while (!head.empty()) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            if (rest.empty())
                return resolved;
            return resolved == "/" ? "/" + rest : resolved + "/" + rest;
        }
        const std::size_t slash = head.rfind('/');
        if (slash == std::string::npos)
            return {};
        const std::string last = head.substr(slash + 1);
        rest = rest.empty() ? last : last + "/" + rest;
        head = slash == 0 ? std::string("/") : head.substr(0, slash);
    }
    return {};
}

bool isUnder(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// Whether this process may give a file of its own that group: one of its groups (root may give any).
bool isMemberOf(gid_t group)
{
    if (group == ::getegid() || ::geteuid() == 0)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

mode_t modeFor(const TMadeRights& rights, const struct stat& made)
{
    // A folder keeps the set-group bit the system gave it, so that what is made in it keeps the group too.
    return S_ISDIR(made.st_mode) ? rights.folderMode | (made.st_mode & S_ISGID) : rights.fileMode;
}

std::optional<TMadeRights> rightsFor(const std::string& path, const std::string& modelFile)
{
    return modelFile.empty() ? siteRightsAt(path) : rightsFromModel(modelFile);
}

} // namespace

std::optional<TMadeRights> rightsFromModel(const std::string& modelFile)
{
    struct stat model {
    };
    if (modelFile.empty() || ::stat(modelFile.c_str(), &model) != 0)
        return std::nullopt;
    TMadeRights rights;
    rights.fileMode = (model.st_mode & 0666) | S_IRUSR | S_IWUSR;
    // Search wherever reading is given: a folder that can be read but not entered is of no use.
    rights.folderMode = rights.fileMode | ((rights.fileMode & 0444) >> 2) | S_IXUSR;
    if (isMemberOf(model.st_gid))
        rights.group = model.st_gid;
    return rights;
}

std::optional<TMadeRights> siteRightsAt(const std::string& path)
{
    std::string model;
    {
        const std::lock_guard guard(g_sitesMutex);
        if (sites().empty())
            return std::nullopt;
    }
    const std::string real = realPathOf(path);
    if (real.empty())
        return std::nullopt;
    {
        const std::lock_guard guard(g_sitesMutex);
        std::size_t best = 0;
        for (const TSite& site : sites())
            if (isUnder(real, site.folder) && site.folder.size() >= best) {
                best = site.folder.size();
                model = site.model;
            }
    }
    if (model.empty())
        return std::nullopt;
    return rightsFromModel(model);
}

TSiteRightsScope::TSiteRightsScope(const std::string& folder, const std::string& modelFile)
{
    std::string real = realPathOf(folder);
    if (real.empty())
        real = withoutTrailingSlashes(folder);
    const std::lock_guard guard(g_sitesMutex);
    m_id = ++g_nextSiteId;
    sites().push_back({m_id, std::move(real), modelFile});
}

TSiteRightsScope::~TSiteRightsScope()
{
    const std::lock_guard guard(g_sitesMutex);
    std::erase_if(sites(), [this](const TSite& site) { return site.id == m_id; });
}

void giveMadeRights(int fd, const std::string& path, const std::string& modelFile)
{
    if (fd < 0)
        return;
    const std::optional<TMadeRights> rights = rightsFor(path, modelFile);
    struct stat made {
    };
    if (!rights || ::fstat(fd, &made) != 0 || made.st_uid != ::geteuid())
        return;
    // The group first: a change of group may take bits the mode then gives.
    if (rights->group != static_cast<gid_t>(-1) && made.st_gid != rights->group)
        (void)::fchown(fd, static_cast<uid_t>(-1), rights->group);
    (void)::fchmod(fd, modeFor(*rights, made));
}

void giveMadeRightsByName(const std::string& path)
{
    const std::optional<TMadeRights> rights = siteRightsAt(path);
    struct stat made {
    };
    if (!rights || ::lstat(path.c_str(), &made) != 0 || S_ISLNK(made.st_mode) || made.st_uid != ::geteuid())
        return;
    if (rights->group != static_cast<gid_t>(-1) && made.st_gid != rights->group)
        (void)::lchown(path.c_str(), static_cast<uid_t>(-1), rights->group);
    (void)::chmod(path.c_str(), modeFor(*rights, made));
}

int openMakingWithRights(const std::string& path, int flags, const std::string& modelFile)
{
    flags &= ~(O_CREAT | O_EXCL);
    int fd = -1;
    // Made by this call or found there: only a file this call made gets the rights, never one another user owns.
    for (int round = 0; round < 3; ++round) {
        do {
            fd = ::open(path.c_str(), flags);
        } while (fd == -1 && errno == EINTR);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        do {
            fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        } while (fd == -1 && errno == EINTR);
        if (fd >= 0) {
            const int saved = errno;
            giveMadeRights(fd, path, modelFile);
            errno = saved;
            return fd;
        }
        if (errno != EEXIST)
            return fd;
    }
    return fd;
}

bool makeFoldersWithRights(const std::string& folder)
{
    const std::string target = withoutTrailingSlashes(folder);
    if (target.empty()) {
        errno = ENOENT;
        return false;
    }
    // The levels that are missing, the outermost last.
    std::vector<std::string> missing;
    std::string level = target;
    struct stat st {
    };
    while (!level.empty() && level != "/" && ::stat(level.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false; // no rights to look, a file on the way, ...
        missing.push_back(level);
        const std::size_t slash = level.rfind('/');
        if (slash == std::string::npos)
            break;
        level = slash == 0 ? std::string("/") : level.substr(0, slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            const int fd = ::open(it->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                giveMadeRights(fd, *it);
                ::close(fd);
            } else {
                giveMadeRightsByName(*it);
            }
        } else if (errno != EEXIST) {
            return false;
        }
    }
    if (::stat(target.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

void adoptRightsOf(int fd, const std::string& target)
{
    struct stat old {
    };
    struct stat made {
    };
    if (fd < 0 || ::fstat(fd, &made) != 0)
        return;
    if (::stat(target.c_str(), &old) != 0) {
        giveMadeRights(fd, target);
        return;
    }
    if (made.st_gid != old.st_gid && isMemberOf(old.st_gid))
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, (old.st_mode & 07777) | S_IWUSR);
}

void adoptRightsOfByName(const std::string& file, const std::string& target)
{
    struct stat old {
    };
    struct stat made {
    };
    if (::lstat(file.c_str(), &made) != 0 || S_ISLNK(made.st_mode))
        return;
    if (::stat(target.c_str(), &old) != 0) {
        giveMadeRightsByName(file);
        return;
    }
    if (made.st_gid != old.st_gid && isMemberOf(old.st_gid))
        (void)::chown(file.c_str(), static_cast<uid_t>(-1), old.st_gid);
    (void)::chmod(file.c_str(), (old.st_mode & 07777) | S_IWUSR);
}

void clearSitesForTesting()
{
    const std::lock_guard guard(g_sitesMutex);
    sites().clear();
}
