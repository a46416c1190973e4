#pragma once
// What the document output reads of the key-holders page: the record ids its list shows now, in list order. The
// page installs the reader when it is made; until then no holder is listed. The page's option to list the keys
// inside held key rings is viewState().ListBunchContent.
#include "shell/PersonsListing.h"

#include <cstdint>
#include <functional>
#include <vector>

using TPersonsListedIdsReader = std::function<std::vector<std::int32_t>()>;

// nullptr (or an empty function) removes the reader.
void setPersonsListedIdsReader(TPersonsListedIdsReader reader);
// The ids the key-holders page lists; empty without a page.
std::vector<std::int32_t> PersonsListedIds();
// The page's option to list the keys inside held key rings.
bool PersonsListRingContents();

// Both of the above as the service the document output reads (shell/PersonsListing.h).
IPersonsListing& personsListing();
