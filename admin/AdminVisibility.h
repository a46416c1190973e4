#pragma once
// What the read-only views of admin/ may list for the logged-in user: records of hidden buildings and locking
// systems stay out, as in the record lists.
#include <cstdint>

// True for a record the user may see: nothing is hidden from a user without hidden buildings or locking systems;
// otherwise the record's locking system must not be hidden and the record must pass ItemAllowedForUser.
bool ViewShowsItem(std::int32_t id);
