#pragma once
// The rights of what the program makes beside a data file. A site opens its data file to a group or to every user
// (0660 with a group, 0666); each workstation runs under its own user and umask. Whatever one user's program makes
// new beside the file - logs, change logs, month snapshots and their folders, notes, journals, kept copies, pictures,
// templates, temporary files renamed over others - must stay as open to the others as the data file itself, or the
// next user can neither write nor read it. So every such file and folder takes its rights from a model file rather
// than from the maker's umask: the read and write bits of the model (the maker always keeps reading and writing, a
// folder gets search where it gives reading), and the model's group where the maker is a member of it.
//
// A site is a folder (its real path, links resolved) with its model; a database opening names its data file's folder
// one (TSiteRightsScope). Every maker below consults the sites: a file or folder made anywhere under one takes its
// model's rights; anywhere else it keeps the umask's.
#include <optional>
#include <string>

#include <sys/types.h>

struct TMadeRights {
    mode_t fileMode = 0600;
    mode_t folderMode = 0700;
    // The model's group, given where the maker may give it (a member of it, or root); -1 where it may not.
    gid_t group = static_cast<gid_t>(-1);
};

// The rights made things take from the model file; nothing when it cannot be read.
std::optional<TMadeRights> rightsFromModel(const std::string& modelFile);
// The rights of what is made at path: those of the innermost site that holds it (the latest named where two name the
// same folder); nothing outside every site.
std::optional<TMadeRights> siteRightsAt(const std::string& path);

// Names folder a site whose model is modelFile while the scope lives.
class TSiteRightsScope
{
public:
    TSiteRightsScope(const std::string& folder, const std::string& modelFile);
    ~TSiteRightsScope();
    TSiteRightsScope(const TSiteRightsScope&) = delete;
    TSiteRightsScope& operator=(const TSiteRightsScope&) = delete;

private:
    int m_id = 0;
};

// ---- the makers ----

// Gives the file this process just made (fd, at path) the rights: of modelFile when one is named, else of the site
// that holds path. Nothing outside every site. Only a file this user owns is changed.
void giveMadeRights(int fd, const std::string& path, const std::string& modelFile = {});
// The same by name, for a file or folder made by a library that hands no descriptor (a picture saved by the toolkit,
// a copy made by the standard library).
void giveMadeRightsByName(const std::string& path);
// open(2) of a file that is made where missing (flags with or without O_CREAT): only a file this call makes takes the
// rights (giveMadeRights), never one that was there. -1 with errno as open sets it.
int openMakingWithRights(const std::string& path, int flags, const std::string& modelFile = {});
// Makes the folder and its missing parents; each level made takes the site's rights. False with errno when the folder
// is not there afterwards (a parent that is a file, no rights, no room).
bool makeFoldersWithRights(const std::string& folder);
// Gives a file that is to replace target target's permission bits and group (the owner keeps writing); where target is
// missing, the site's rights. For a temporary file renamed over another.
void adoptRightsOf(int fd, const std::string& target);
void adoptRightsOfByName(const std::string& file, const std::string& target);

// Forgets every site (tests).
void clearSitesForTesting();
