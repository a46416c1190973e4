#pragma once
// Saving the database into the data file itself (same file, owner and permissions), for folders where replacing
// the file by a renamed copy is not wanted. The old content is copied beside the file first, so that a write that
// fails half-way never leaves the data file truncated, partial or deleted: the copy is put back in its place, by
// the failed save itself or, after a crash, by the next open.
//
// Every save writes the file a name stands for (fileItselfPath): a link to it, or to its folder, stays a link, and
// the temporary files and copies lie beside the file, where an open by any of its names finds them.
//
// The temporary files of a database's saves carry a tag made from the data file's name ("Tmp<tag>-<n>.tmp",
// "Bak<tag>-<n>.tmp"), so that the files of a crashed save can be told from those of other files in the folder.
// A "Bak" file is always complete: the copy is written under a "Tmp" name and renamed when it is on disk.
#include <cstdint>
#include <string>

class TStringList;

// "Tmp" or "Bak" followed by the tag of the data file and "-": the prefix of its save's temporary files.
std::string saveFilePrefix(const std::string& fileName, bool backup);

// Writes the lines in the ANSI code page, CR LF ended, over the file. False when nothing or only the old file is
// on disk afterwards; the old bytes then stand under the name (or, if even that failed, in a reported copy).
// The caller holds the database's write access.
[[nodiscard]] bool saveLinesInPlace(const TStringList* list, const std::string& fileName);

// Writes the lines to one temporary file beside the target ("Tmp<tag>-<n>.tmp") and renames it over the target:
// the target is either the complete old or the complete new file. Refused (false, logged) for a file with further
// names (hard links), which a new file would part.
[[nodiscard]] bool saveLinesReplacing(const TStringList* list, const std::string& fileName);

enum class InPlaceRecovery {
    Nothing,  // no copy of an interrupted save (or one equal to the file, now removed)
    Restored, // the copy of an interrupted save was put back
    Failed,   // a copy exists but could not be put back: the file may be cut
};
// Under the write access, before the file is read: puts the copy of an interrupted in-place save back (its newest
// one when there are several) unless the file already holds exactly that content, and removes the copies.
// A copy that a running save holds is left alone. Logged with the copy's name.
[[nodiscard]] InPlaceRecovery recoverInterruptedSave(const std::string& fileName);

// Temporary files of a database's saves older than this, held by no running save, are removed at open.
constexpr std::int64_t kStaleSaveFileSeconds = 300;

// Removes the temporary files and copies of this file's saves that no running save holds and that were last
// written at least minimumAgeSeconds ago; answers how many. Run after recoverInterruptedSave.
int removeStaleSaveFiles(const std::string& fileName, std::int64_t minimumAgeSeconds);

// False when the file is not empty and does not end with a line end: every save ends it with CR LF, a write cut
// off in the middle of a line does not (a file of LF-ended lines from elsewhere still counts as whole).
bool endsWithLineEnd(const std::string& fileName);
