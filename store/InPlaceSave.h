#pragma once
// Saving the database into the data file itself (same file, owner and permissions), for folders where replacing
// the file by a renamed copy is not wanted. The old content is copied beside the file first, so that a write that
// fails half-way never leaves the data file truncated, partial or deleted: the copy is put back in its place.
#include <string>

class TStringList;

// Writes the lines in the ANSI code page, CR LF ended, over the file. False when nothing or only the old file is
// on disk afterwards; the old bytes then stand under the name (or, if even that failed, in a reported copy).
[[nodiscard]] bool saveLinesInPlace(const TStringList* list, const std::string& fileName);
