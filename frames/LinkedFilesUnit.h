#pragma once
// Documents linked to records. The documents stay where they are on disk; the database keeps which folder (kind
// 52) and file (kind 53) each one is, one reference (kind 54) per link, and per record its date groups (kind 50)
// with their entries (kind 51: description, optionally the GUID of the holding the document belongs to). A record's
// single "l54" link names its main file. A file outside the data folder can be copied into the client's documents
// folder, so that every workstation reaches it.
//
// Folder and file identity follow the paths of this system: compared with case, "\" read as "/", and only the
// "*DataPath*" placeholder compared without case.
#include "foundation/DateClock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TMiniDB;

inline constexpr std::uint8_t kLinkDateGroupKind = 50;
inline constexpr std::uint8_t kLinkEntryKind = 51;
inline constexpr std::uint8_t kLinkFolderKind = 52;
inline constexpr std::uint8_t kLinkFileKind = 53;
inline constexpr std::uint8_t kLinkReferenceKind = 54;

// The chosen file, in memory.
struct TRealFileNameRec {
    std::string folder; // with a trailing "/"
    std::string name;
    std::int64_t size = 0;
    std::int64_t lastWriteTime = 0; // file stamp
    TDateTime date = 0;             // the stamp as local date-time
};

// The open-file dialog the linking asks (title; the chosen path): the widget layer installs it, tests script it.
using TLinkedFileDialog = std::function<bool(const std::string& title, std::string& path)>;
void setLinkedFileDialog(TLinkedFileDialog dialog);
// The random number 0..99 a copy's name gets; tests fix it. Empty restores the program's generator.
void setLinkedFilesRandom(std::function<int()> random);

bool ChooseLinkedFile(std::int32_t record, TRealFileNameRec& info);
// The new reference, or 0 (cancelled, refused or nothing written).
std::int32_t AddLinkedFile(std::int32_t record, const std::string& date, const std::string& description,
                           bool asMainFile);
// Record, date and holding GUID must all be given.
std::int32_t AddLinkedFileForHolding(std::int32_t record, const std::string& date, const std::string& guid,
                                     const std::string& description);

std::string MainLinkedFilePath(std::int32_t record);
std::string FullPathOfFile(std::int32_t file);
bool IsInDataFolder(std::int32_t folder);
std::int32_t FileOfReference(std::int32_t reference);
std::int32_t FolderOfFile(std::int32_t file);
std::string DisplayFolderPath(std::int32_t folder);

enum class TCopyToDataFolder {
    NotDone,      // refused, missing source, no name or the copy failed: nothing changed
    Moved,        // the record points at the copy
    RecordLocked, // the record could not be moved: the copy was removed again
};
// Copies the file into "<year> attached files" of the documents folder, moves its record there and only then
// offers deleting the original.
TCopyToDataFolder CopyFileToDataFolder(std::int32_t file);
// The information that the file could not be deleted.
void ShowDeleteFailedInfo(const std::string& path);

// Record operations; all run inside the caller's update bracket.
std::int32_t GetOrCreateFolder(TMiniDB& db, const std::string& path);
std::int32_t FindFolderRecord(TMiniDB& db, const std::string& path);
std::int32_t NewFolderRecord(TMiniDB& db, const std::string& path);
std::int32_t GetOrCreateFileRecord(TMiniDB& db, const TRealFileNameRec& info);
std::int32_t FindFileRecord(TMiniDB& db, const TRealFileNameRec& info);
std::int32_t NewFileRecord(TMiniDB& db, const TRealFileNameRec& info);
std::int32_t NewFileReference(TMiniDB& db, std::int32_t file);
void MoveFileRecord(TMiniDB& db, std::int32_t file, const std::string& newFolderPath, const std::string& newName);
std::int32_t AddLinkedEntry(TMiniDB& db, std::int32_t record, const std::string& date, const std::string& description);
std::int32_t AddHoldingEntry(TMiniDB& db, std::int32_t record, const std::string& date, const std::string& guid,
                             const std::string& description);
std::int32_t NewDateGroup(TMiniDB& db, std::int32_t record, const std::string& date);
std::int32_t NewLinkedEntry(TMiniDB& db, std::int32_t group, const std::string& description, const std::string& guid);
std::int32_t FindDateGroup(TMiniDB& db, std::int32_t record, const std::string& date);
std::int32_t FindHoldingEntry(TMiniDB& db, std::int32_t record, const std::string& guid);
std::int32_t FindEntryOfHolding(TMiniDB& db, std::int32_t group, const std::string& guid);

// Names for copies: empty unless the folder is an absolute path. counter carries the number range last tried.
std::string UniqueFileName(const std::string& folder, const std::string& name, int& counter);
std::string UniqueCopyName(const std::string& sourceFolder, const std::string& targetFolder, const std::string& name);

// "yyyy-mm-dd hh:nn:ss" of a date-time.
std::string linkedFileDateText(TDateTime dateTime);
