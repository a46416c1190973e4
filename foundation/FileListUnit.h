#pragma once
// Files gathered from several folders, optionally recursively and by a wildcard mask, each listed once as a
// counted TFileItem with name, folder, size, attributes and time. The setup builder collects its files this way.
// Folders are absolute paths kept with a trailing "/"; one given without it gets it added.
#include "foundation/RefCountedUnit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TFileList_MultiFolders;

// Attribute bits as stored files know them: read-only (the owner may not write), hidden (a name beginning with
// "."), normal when neither.
constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
constexpr std::uint32_t kFileAttributeHidden = 0x02;
constexpr std::uint32_t kFileAttributeNormal = 0x80;

class TFileItem : public TReferenceCountedObject_rca
{
public:
    std::u16string name; // without folder; as found on disk when read by a search
    std::int64_t size = 0;
    std::uint32_t attributes = 0;
    std::int64_t lastWriteTime = 0; // 100 ns since 1601-01-01 UTC
    bool found = false;             // the data above were read from the disk

    const std::u16string& folder() const;
    void setFolder(std::u16string_view folder);
    // folder + name when both are set, else empty.
    std::u16string fullName() const;
    // Looks the file up (regular files only; the name may hold "*" and "?"): sets name, folder, size, attributes,
    // time and found. False when not found or an argument is empty.
    [[nodiscard]] bool readInfo(std::u16string_view folder, std::u16string_view name);
    // Sets the folder (shared with the list's entries of that folder) and the name, each when not empty, and
    // reads the file when asked.
    void setup(std::u16string_view folder, std::u16string_view name, const TFileList_MultiFolders* list, bool readNow);

private:
    friend class TFileList_MultiFolders;
    std::shared_ptr<const std::u16string> m_folder;
};

class TFileList_MultiFolders : public TListOfRCObjects
{
public:
    // Makes the entries; a list of a TFileItem descendant passes its own.
    using ItemFactory = std::function<TFileItem*()>;

    explicit TFileList_MultiFolders(ItemFactory itemFactory = {});

    TFileItem* fileItem(int index) const { return static_cast<TFileItem*>(item(index)); }

    // The entry of (folder, name), made without reading the disk when missing; nullptr (and a message) for a
    // folder that is not absolute.
    TFileItem* addFile(std::u16string_view folder, std::u16string_view name);
    // Lists the non-empty files of the folder matching the mask; files already listed are refreshed, not added
    // again. The number of new entries.
    int addFolderFiles(std::u16string_view folder, std::u16string_view mask);
    // The same for the folder and every folder below it (symbolic links to folders are not followed).
    int addFolderFilesRecursive(std::u16string_view folder, std::u16string_view mask);
    // Exact comparison of folder and name.
    TFileItem* find(std::u16string_view folder, std::u16string_view name) const;
    // Name ignoring case, folder exactly or ignoring case; -1 when none.
    int indexOfNoCase(std::u16string_view folder, std::u16string_view name) const;
    // Removes every entry indexOfNoCase finds; true when one was removed.
    bool removeFile(std::u16string_view folder, std::u16string_view name);
    // The folder string of the entries of that folder, so that they share one; a new one when none has it.
    std::shared_ptr<const std::u16string> sharedFolder(std::u16string_view folder) const;

private:
    TFileItem* newItem(const std::shared_ptr<const std::u16string>& folder, std::u16string_view name);

    ItemFactory m_itemFactory;
};
