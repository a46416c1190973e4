#pragma once
// Why a table or text file was not loaded, in the user's language, and the refusal that names the file and that
// reason in the box and in the error log.
#include "foundation/ErrorUnit.h"
#include "foundation/SpreadsheetRead.h"

#include <string>

enum class TFileReason {
    NotFound = 1,
    Unreadable,
    NotATable,
    Damaged,
    TooLarge,
    BadEncoding,
    EmptyTable,
    NotAProfile,
    NotADefinition,
    HoldsZeros,
    Folder,
    Inflated,
    TookTooLong,
    ReaderMissing,
    Stopped,
};

std::string FileReasonText(TFileReason reason);
// The reason of a sheet the reader refused (TSheetFault::None reads as unreadable).
std::string SheetFaultText(TSheetFault fault);
// The reason of a text file whose loading ended with this status.
std::string FileStatusText(Status status);

// "Die Datei konnte nicht geladen werden.", the file's name and the reason, one a line.
std::string FileNotLoadedText(const std::string& fileName, const std::string& reason);
// The error-log line of the refusal: "File could not be loaded:" with the file's name and the reason.
void LogFileRefused(const std::string& fileName, const std::string& reason);
// Both: the line in the error log, then the error box. A name that is a folder's says so whatever the reason
// given, which the loaders only see as a file they cannot open.
void ShowFileRefused(const std::string& fileName, const std::string& reason);
