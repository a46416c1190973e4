#include "frames/PersonsViewAccess.h"

#include "shell/ViewState.h"

namespace
{

TPersonsListedIdsReader& reader()
{
    static TPersonsListedIdsReader installed;
    return installed;
}

} // namespace

void setPersonsListedIdsReader(TPersonsListedIdsReader listedIds)
{
    reader() = std::move(listedIds);
}

std::vector<std::int32_t> PersonsListedIds()
{
    return reader() ? reader()() : std::vector<std::int32_t>{};
}

bool PersonsListRingContents()
{
    return viewState().ListBunchContent;
}
