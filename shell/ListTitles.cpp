/*
 * Appends today's date, in display form, to a list's name.
 */
#include "shell/ListTitles.h"

#include "foundation/DateUnit.h"

std::string DatedListTitle(std::string_view name)
{
    return std::string(name) + " " + isoDateToDisplayText(packedDateToIsoText(todayPacked()));
}
