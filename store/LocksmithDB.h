#pragma once
// The locksmith database: a second database file of the client whose records (kind 16) are counterparts of records
// of the main database, holding locksmith-side values of keys ("kc") and cylinders ("cp"). A counterpart carries
// the main record's name ("n") and id ("id1"); the main record keeps the counterpart's id in "lmi". Its use and
// file name are settings of the main database's settings record ("LmDbUse", "LmDbFn").
//
// The file lies inside the client's data folder. A file elsewhere (an absolute "LmDbFn") is opened only when the
// administrator allows it in the program settings file ("LmDbAbsolutePath=1"): the settings record can be changed
// by any user with write access, and must not point the program at arbitrary files.
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::string_view kLocksmithUseField = "LmDbUse";
constexpr std::string_view kLocksmithFileField = "LmDbFn";
constexpr std::string_view kLocksmithDefaultFile = "Locksmith.cvd";
constexpr std::string_view kLocksmithAppName = "ClavoraLocksmith";
// Program setting (scope 0) that allows an absolute "LmDbFn".
constexpr std::string_view kLocksmithAbsoluteSetting = "LmDbAbsolutePath";

// Opens LocksmithDB (true when it is open, also when it was already). Without create it opens only a database in
// use whose file exists; with create (honoured only when the data path is known) the settings are made and a missing
// file is made.
bool OpenLocksmithDatabase(bool create);
// Closes and frees LocksmithDB; the shell calls it when the client is closed.
void CloseLocksmithDatabase();
// The full path "LmDbFn" names: relative names inside the data path; empty when the name is refused (outside the
// data folder, or absolute without the administrator's setting) or the data path is needed and unknown.
std::string LocksmithFilePath(std::string_view fileName);

// The field of the main record's counterpart; empty when the database is not open or there is no counterpart.
std::string LocksmithValue(std::int32_t mainId, std::string_view field);
// Stores the value in the counterpart, made first when missing (not for an empty value). False when the locksmith
// database is not open or a write access is refused.
bool SetLocksmithValue(std::int32_t mainId, std::string_view field, std::string_view value);
