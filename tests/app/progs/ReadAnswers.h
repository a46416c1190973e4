#pragma once
// What the program reads of a workbook or a metafile picture, as one line: the station answers it, and a test holds
// it against what the helpers read in the test's own process.
#include "foundation/MyMetafile.h"
#include "foundation/Scramble.h"
#include "foundation/SpreadsheetRead.h"
#include "foundation/XlsReader.h"
#include "tables/FileRefusals.h"

#include <string>

// The first sheet as the imports read it: "sheet <rows>" (the rows as the .xls helper answers them, in hex digits)
// or "refused <reason>".
inline std::string readSheetAnswer(const std::string& file)
{
    TSheetRows rows;
    TSheetFault fault = TSheetFault::None;
    if (!readFirstSheet(file, rows, &fault))
        return "refused " + SheetFaultText(fault);
    std::string answer;
    for (const TSheetRow& row : rows)
        appendXlsAnswerRow(answer, row);
    return "sheet " + hexEncodeStr(answer);
}

// The picture as the floor plans load it: "picture <width> <height>" or "refused <message>".
inline std::string loadPictureAnswer(const std::string& file)
{
    TMetafile picture;
    const TStatusResult result = picture.LoadFromFile(file);
    if (result.code != Status::Ok)
        return "refused " + result.message;
    return "picture " + std::to_string(picture.GetWidth()) + " " + std::to_string(picture.GetHeight());
}
