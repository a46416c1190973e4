/*
 * Collects files from several folders into one list and reads their data from the disk. Scans run
 * through scanFolder, which filters names with matchesMask and returns them sorted; addFolderFiles
 * merges the result into the list, and the recursive form repeats this for each subfolder. The
 * list adds the trailing slash to a folder text before comparing or storing it, so "/a" and "/a/"
 * are the same folder. Entries of one folder share one string through sharedFolder. Lookups walk
 * the list from the start, so their cost grows with its length.
 */
#include "foundation/FileListUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/FileNames.h"
#include "foundation/PgmSet.h"
#include "foundation/Utf16.h"
#include "platform/FileIdentity.h"

#include <QString>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace
{

bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    // Different lengths are turned away before two QStrings are built.
    if (a.size() != b.size())
        return false;
    return QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf16(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

bool isAbsoluteFolder(std::u16string_view folder)
{
    return !folder.empty() && folder.front() == u'/';
}

std::u16string withDelimiter(std::u16string_view folder)
{
    std::u16string result(folder);
    if (!result.empty() && result.back() != u'/')
        result += u'/';
    return result;
}

// "*" any run of characters, "?" one character; "*.*" means every name, dotted or not.
bool matchesMask(std::u16string_view mask, std::u16string_view name)
{
    if (mask == u"*.*")
        mask = u"*";
    // Remembers the last "*" and the place in the name where its run ends; on a mismatch that run
    // takes one more character and matching resumes after the star. With "*ab" and "aab" the first
    // try fails at the second "a", the star then takes one "a" and the rest fits. Letters are
    // compared with case, and "?" takes one UTF-16 unit.
    std::size_t m = 0, n = 0, starMask = std::u16string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u16string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over at the end match an empty run, so "a*" accepts "a".
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// What a scan learns about one file, held apart from TFileItem so that nothing enters a list
// before it has been checked.
struct DiskFile {
    std::u16string name;
    std::int64_t size = 0;
    std::uint32_t attributes = 0;
    std::int64_t lastWriteTime = 0;
};

DiskFile diskFileFromStat(std::u16string name, const struct stat& st)
{
    DiskFile file;
    file.size = st.st_size;
    if (!(st.st_mode & S_IWUSR))
        file.attributes |= kFileAttributeReadOnly;
    if (!name.empty() && name.front() == u'.')
        file.attributes |= kFileAttributeHidden;
    // The normal bit is set only when no other is, never together with read-only or hidden.
    if (file.attributes == 0)
        file.attributes = kFileAttributeNormal;
    std::int64_t ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    file.lastWriteTime = fileStampFromNs(ns);
    file.name = std::move(name);
    return file;
}

// The regular files (links followed) and the real folders of a folder, each sorted by name, so that the order of a
// list does not depend on the order the file system happens to return.
void scanFolder(const std::u16string& folder, std::u16string_view mask, std::vector<DiskFile>* files,
                std::vector<std::u16string>* subfolders)
{
    const std::string path = utf16ToUtf8(folder);
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        // The raw bytes go to stat and lstat and the UTF-16 form only to the mask and the result,
        // so a name that does not survive the conversion is still reached on disk.
        std::string raw = entry->d_name;
        if (raw == "." || raw == "..")
            continue;
        std::u16string name = utf8ToUtf16(raw);
        struct stat st {
        };
        // The mask applies to files only: with "*.txt" a subfolder "data" is still reported. The
        // path is joined as it stands, so folder must end in a slash.
        if (files && matchesMask(mask, name) && stat((path + raw).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files->push_back(diskFileFromStat(std::move(name), st));
        else if (subfolders && lstat((path + raw).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            subfolders->push_back(std::move(name));
    }
    closedir(dir);
    if (files)
        std::sort(files->begin(), files->end(), [](const DiskFile& a, const DiskFile& b) { return a.name < b.name; });
    if (subfolders)
        std::sort(subfolders->begin(), subfolders->end());
}

} // namespace

// An item without a folder yields a shared empty string. The reference is good only until the
// item's folder is changed.
const std::u16string& TFileItem::folder() const
{
    static const std::u16string empty;
    return m_folder ? *m_folder : empty;
}

void TFileItem::setFolder(std::u16string_view folder)
{
    if (m_folder && *m_folder == folder)
        return;
    // A new string replaces the pointer instead of the text behind it, so other entries sharing
    // the old folder keep theirs. The text is stored as given, without adding a slash.
    m_folder = std::make_shared<const std::u16string>(folder);
}

std::u16string TFileItem::fullName() const
{
    if (folder().empty() || name.empty())
        return {};
    // Plain joining, which relies on the folder ending in a slash.
    return folder() + name;
}

// The item is changed only after a match, so a failed lookup leaves all its fields, found
// included, as they were.
bool TFileItem::readInfo(std::u16string_view folderText, std::u16string_view nameText)
{
    if (folderText.empty() || nameText.empty())
        return false;
    const std::u16string dir = withDelimiter(folderText);
    std::vector<DiskFile> matches;
    if (nameText.find_first_of(u"*?") != std::u16string_view::npos) {
        scanFolder(dir, nameText, &matches, nullptr);
    } else {
        struct stat st {
        };
        if (stat(utf16ToUtf8(dir + std::u16string(nameText)).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            matches.push_back(diskFileFromStat(std::u16string(nameText), st));
    }
    if (matches.empty())
        return false;
    // With a wildcard this is the first match by name, as the scan is sorted.
    DiskFile& file = matches.front();
    setFolder(dir);
    name = std::move(file.name);
    size = file.size;
    attributes = file.attributes;
    lastWriteTime = file.lastWriteTime;
    found = true;
    return true;
}

void TFileItem::setup(std::u16string_view folderText, std::u16string_view nameText, const TFileList_MultiFolders* list,
                      bool readNow)
{
    if (!folderText.empty()) {
        if (list)
            m_folder = list->sharedFolder(folderText);
        else
            setFolder(withDelimiter(folderText));
    }
    if (!nameText.empty())
        name = nameText;
    if (readNow) {
        // Copies, because readInfo replaces the very folder and name that its views would
        // otherwise point into.
        const std::u16string dir = folder();
        const std::u16string file = name;
        (void)readInfo(dir, file);
    }
}

TFileList_MultiFolders::TFileList_MultiFolders(ItemFactory itemFactory) : m_itemFactory(std::move(itemFactory))
{
    // Without a factory the list makes plain TFileItem objects.
    if (!m_itemFactory)
        m_itemFactory = [] { return new TFileItem; };
}

TFileItem* TFileList_MultiFolders::newItem(const std::shared_ptr<const std::u16string>& folder,
                                           std::u16string_view name)
{
    TFileItem* entry = m_itemFactory();
    entry->m_folder = folder;
    entry->name = name;
    // A negative index means the list did not take the entry, so it is still ours to delete.
    if (add(entry) < 0) {
        delete entry;
        return nullptr;
    }
    return entry;
}

TFileItem* TFileList_MultiFolders::addFile(std::u16string_view folder, std::u16string_view name)
{
    if (!isAbsoluteFolder(folder)) {
        DebugShowMessage(errorText(Status::InvalidFilePath) + "\r" + utf16ToUtf8(folder));
        return nullptr;
    }
    // An existing entry is returned as it is; neither it nor a new one is read from the disk here.
    if (TFileItem* existing = find(folder, name))
        return existing;
    return newItem(sharedFolder(folder), name);
}

int TFileList_MultiFolders::addFolderFiles(std::u16string_view folderText, std::u16string_view mask)
{
    if (!isAbsoluteFolder(folderText) || folderText.size() > 256)
        return 0;
    const std::shared_ptr<const std::u16string> folder = sharedFolder(folderText);
    // Settled before anything is added. If the list has no entry of this folder yet, the search
    // for each file can be skipped, because names within one folder are distinct; a large new
    // folder then does not cost a walk through the list per file.
    bool folderKnown = false;
    for (int i = 0; i < count() && !folderKnown; ++i)
        folderKnown = fileItem(i)->folder() == *folder;

    std::vector<DiskFile> files;
    scanFolder(*folder, mask, &files, nullptr);
    int added = 0;
    for (DiskFile& file : files) {
        // Empty files are left out, and so are full names of 260 or more UTF-16 units: a folder of
        // 249 with its slash and a name of 10 is taken, one of 250 is not.
        if (file.size <= 0 || folder->size() + file.name.size() >= 260)
            continue;
        TFileItem* entry = folderKnown ? find(*folder, file.name) : nullptr;
        if (!entry) {
            entry = newItem(folder, file.name);
            // When the list refuses an entry, the rest of the folder is given up; entries added so
            // far stay and are counted.
            if (!entry)
                break;
            ++added;
        }
        entry->size = file.size;
        entry->attributes = file.attributes;
        entry->lastWriteTime = file.lastWriteTime;
        entry->found = true;
    }
    return added;
}

int TFileList_MultiFolders::addFolderFilesRecursive(std::u16string_view folderText, std::u16string_view mask)
{
    if (!isAbsoluteFolder(folderText))
        return 0;
    const std::u16string folder = withDelimiter(folderText);
    // The folder's own files come before those of its subfolders, which follow in name order.
    // Links to folders are not entered, so a link back to a parent cannot cause endless recursion.
    int added = addFolderFiles(folder, mask);
    std::vector<std::u16string> subfolders;
    scanFolder(folder, mask, nullptr, &subfolders);
    for (const std::u16string& sub : subfolders)
        added += addFolderFilesRecursive(folder + sub + u'/', mask);
    return added;
}

TFileItem* TFileList_MultiFolders::find(std::u16string_view folderText, std::u16string_view name) const
{
    const std::u16string folder = withDelimiter(folderText);
    for (int i = 0; i < count(); ++i) {
        TFileItem* entry = fileItem(i);
        if (entry && entry->name == name && entry->folder() == folder)
            return entry;
    }
    return nullptr;
}

int TFileList_MultiFolders::indexOfNoCase(std::u16string_view folderText, std::u16string_view name) const
{
    const std::u16string folder = withDelimiter(folderText);
    for (int i = 0; i < count(); ++i) {
        TFileItem* entry = fileItem(i);
        if (entry && equalNoCase(entry->name, name) &&
            (entry->folder() == folder || equalNoCase(entry->folder(), folder)))
            return i;
    }
    return -1;
}

bool TFileList_MultiFolders::removeFile(std::u16string_view folder, std::u16string_view name)
{
    bool removed = false;
    // Deleting shifts the indexes, so the search starts afresh each time. Names differing only in
    // case all go: removing "a.txt" also removes "A.TXT".
    for (int index = indexOfNoCase(folder, name); index >= 0; index = indexOfNoCase(folder, name)) {
        deleteAt(index);
        removed = true;
    }
    return removed;
}

std::shared_ptr<const std::u16string> TFileList_MultiFolders::sharedFolder(std::u16string_view folderText) const
{
    std::u16string folder = withDelimiter(folderText);
    for (int i = 0; i < count(); ++i) {
        TFileItem* entry = fileItem(i);
        if (entry && entry->m_folder && *entry->m_folder == folder)
            return entry->m_folder;
    }
    // The list does not keep this new string; it becomes shared only once an entry holding it has
    // been added.
    return std::make_shared<const std::u16string>(std::move(folder));
}
