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

} // namespace xlsx
