#pragma once
// Each running instance keeps its temporary files in a folder of its own below the user's temporary folder:
// "<date> InstanceTemp {GUID}". A marker file "FolderId.ini" inside stays locked while the instance runs, so that a
// later start tells folders of ended or crashed instances (marker not held: deleted) from those of running ones.
#include "platform/FileLock.h"

#include <cstdint>
#include <string>

class TInstanceTempFolder
{
public:
    // systemTempFolder empty: the user's private temporary folder, found on first use.
    explicit TInstanceTempFolder(std::string systemTempFolder = {});
    ~TInstanceTempFolder() { releaseInstanceTempFolder(); }
    TInstanceTempFolder(const TInstanceTempFolder&) = delete;
    TInstanceTempFolder& operator=(const TInstanceTempFolder&) = delete;

    // The folder all instance folders live in, with a trailing "/"; false when none is known.
    bool getSystemTempFolder();
    const std::string& systemTempFolder() const { return m_systemTempFolder; }

    bool createInstanceTempFolder();
    // Deletes the folders of instances that no longer hold their marker.
    void removeStaleInstanceFolders();
    // Closes the marker and deletes the folder with its content; a folder that cannot be deleted keeps a closed
    // marker, so that a later start removes it.
    void releaseInstanceTempFolder();
    // The instance folder with a trailing "/"; with create it is made (after removing stale ones) when missing.
    std::string getInstanceTempFolder(bool create);
    // A new empty file in the instance folder, readable by the user alone, named by a running number and the
    // extension (".tmp" unless the given one starts with "."); created atomically, so the name is never handed
    // out twice. Empty on failure.
    std::string getTempFileName(const std::string& extension);

private:
    std::string m_systemTempFolder;
    bool m_fromUserTemp = false; // the user's temporary folder, which userTempFolder() makes again when gone
    std::string m_instanceTempFolder;
    FileLock m_marker;
    std::uint32_t m_tempNameCounter = 0;
};

constexpr const char* kFolderIdMarkerName = "FolderId.ini";
constexpr const char* kFolderIdMarkerContent = "Folder.Id=InstanceTemp\r\n";

// Creates (or overwrites) the marker in folder (with trailing "/") and returns it still open and locked; not held
// when the folder is empty or the marker cannot be made.
FileLock createFolderIdMarker(const std::string& folder);

// The program's instance folder, released at program end.
TInstanceTempFolder& instanceTemp();
inline std::string getInstanceTempFolder(bool create)
{
    return instanceTemp().getInstanceTempFolder(create);
}
inline std::string getTempFileName(const std::string& extension)
{
    return instanceTemp().getTempFileName(extension);
}
