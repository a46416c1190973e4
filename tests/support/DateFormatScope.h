#pragma once
// The display date format a test sets, and the program's own put back when the test ends.
#include "foundation/DateUnit.h"

namespace testsupport
{

class DateFormatScope
{
public:
    explicit DateFormatScope(const char* sample) : m_order(gDateOrder), m_sep(gDateSep), m_text(gPackedDateToText)
    {
        setDateFormatFromSample(sample);
    }
    ~DateFormatScope()
    {
        gDateOrder = m_order;
        gDateSep = m_sep;
        gPackedDateToText = m_text;
    }
    DateFormatScope(const DateFormatScope&) = delete;
    DateFormatScope& operator=(const DateFormatScope&) = delete;

private:
    char m_order;
    char m_sep;
    PackedDateFormatter m_text;
};

} // namespace testsupport
