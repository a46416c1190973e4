#pragma once
// The key-holders page's list as the document output reads it, for tests: the ids come from a function.
#include "shell/PersonsListing.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TPersonsListingFake : public IPersonsListing
{
public:
    explicit TPersonsListingFake(std::function<std::vector<std::int32_t>()> ids = {}) : m_ids(std::move(ids)) {}
    std::vector<std::int32_t> ListedIds() const override { return m_ids ? m_ids() : std::vector<std::int32_t>{}; }
    bool ListRingContents() const override { return ringContents; }
    bool ringContents = false;

private:
    std::function<std::vector<std::int32_t>()> m_ids;
};
