#pragma once
// The user's locale's comparison of texts, as lists and searches sort and match names.
#include <QCollator>

// Under the plain "C" locale Qt compares code units, so there the Unicode default collation (that of English) stands
// in, which still takes the two spellings of an accented letter as one. Opening a collator is costly: one of each
// kind is kept for the run.
const QCollator& localeCollator(bool caseSensitive);
