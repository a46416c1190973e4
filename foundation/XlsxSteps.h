#pragma once
// The rules of reading an Office Open XML workbook (.xlsx) that do not depend on its XML, open to tests.
#include <string>
#include <string_view>
#include <vector>

namespace xlsx
{

// The package path of a relation's target: an absolute target ("/xl/worksheets/a.xml") without its slash, a
// relative one below "xl/".
std::string partPath(std::string_view target);

// The text of a cell by its type attribute: "s" the shared string of that index (empty outside the table),
// "inlineStr" its inline text, "b" "TRUE" for 1 and "FALSE" else, any other type the value as stored.
std::string cellText(std::string_view type, const std::string& value, const std::string& inlineText,
                     const std::vector<std::string>& shared);

// A stored number as the sheet shows it in its general format: at most 15 significant digits, integers without a
// decimal point ("2.5", "42", "1e+20"); empty for a value that is no number.
std::string numberText(double value);

// Text with the escapes of Office Open XML strings resolved: "_x000D_" is a CR, "_x005F_" an underscore.
std::string decodeEscapes(std::string_view text);

// The format code of a number format: the workbook's own codes by id, else the built-in date and time formats
// (ids 14 to 22 and 45 to 47, shown as the program's German forms "dd.mm.yyyy" and "hh:mm"); empty for others.
std::string builtInFormatCode(int numFmtId);
// True when the code shows a date or a time (day, month, year, hour or second parts outside quotes and brackets).
bool isDateFormat(std::string_view formatCode);
// A date serial (days since 1899-12-30, the fraction the time of day) shown through a date format code: d, dd,
// m, mm (minutes after an hour or before seconds), yy, yyyy, h, hh, ss and literal text; month names show as
// numbers. Empty when the serial lies outside the years 1900 to 9999.
std::string formatSerial(double serial, std::string_view formatCode);

} // namespace xlsx
