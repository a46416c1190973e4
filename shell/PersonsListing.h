#pragma once
// What the document output reads of the key-holders page for the handover protocols: the holders its list shows now
// and its option to list the keys inside held key rings. The pages implement it and app/ installs it; without it no
// holder is listed.
#include <cstdint>
#include <vector>

class IPersonsListing
{
public:
    virtual ~IPersonsListing() = default;
    // The record ids the key-holders page lists, in list order; empty without a page.
    virtual std::vector<std::int32_t> ListedIds() const = 0;
    // The page's option to list the keys inside held key rings.
    virtual bool ListRingContents() const = 0;
};
