/*
 * Keeps one replaceable function that yields the listed person ids and offers it, together with a
 * view option, to the document output as a service object.
 */
#include "frames/PersonsViewAccess.h"

#include "tables/ViewState.h"

namespace
{

TPersonsListedIdsReader& reader()
{
    static TPersonsListedIdsReader installed;
    return installed;
}

class TPersonsListing : public IPersonsListing
{
public:
    std::vector<std::int32_t> ListedIds() const override { return PersonsListedIds(); }
    bool ListRingContents() const override { return PersonsListRingContents(); }
};

} // namespace

void setPersonsListedIdsReader(TPersonsListedIdsReader listedIds)
{
    reader() = std::move(listedIds);
}

std::vector<std::int32_t> PersonsListedIds()
{
    // Calling an empty std::function throws, so a removed reader is answered with no ids.
    return reader() ? reader()() : std::vector<std::int32_t>{};
}

bool PersonsListRingContents()
{
    return viewState().ListBunchContent;
}

IPersonsListing& personsListing()
{
    static TPersonsListing listing;
    return listing;
}
