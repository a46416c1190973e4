#include "foundation/OwnedObjectUnit.h"

#include <algorithm>

TOwnedObject::~TOwnedObject()
{
    if (m_owner)
        m_owner->release(this);
}

TOwnerObject::~TOwnerObject()
{
    freeOwnedObjects();
}

bool TOwnerObject::own(TObject* child)
{
    if (!child || child == this)
        return false;
    if (auto* owned = dynamic_cast<TOwnedObject*>(child); owned && owned->m_owner != this) {
        TOwnerObject* previous = owned->m_owner;
        owned->m_owner = this;
        if (previous)
            previous->release(child);
    }
    if (!m_ownedList)
        m_ownedList = std::make_unique<std::vector<TObject*>>();
    if (std::find(m_ownedList->begin(), m_ownedList->end(), child) == m_ownedList->end())
        m_ownedList->push_back(child);
    return true;
}

void TOwnerObject::release(TObject* child)
{
    if (m_ownedList) {
        auto it = std::find(m_ownedList->begin(), m_ownedList->end(), child);
        if (it != m_ownedList->end())
            m_ownedList->erase(it);
        if (m_ownedList->empty())
            m_ownedList.reset();
    }
    if (auto* owned = dynamic_cast<TOwnedObject*>(child); owned && owned->m_owner == this)
        owned->m_owner = nullptr;
}

void TOwnerObject::freeOwnedObjects()
{
    // The list is detached before anything is freed, so the children's destructors find nothing to remove
    // themselves from. A child that makes this object own something while it goes is freed in the next round.
    while (m_ownedList) {
        std::unique_ptr<std::vector<TObject*>> detached = std::move(m_ownedList);
        for (auto it = detached->rbegin(); it != detached->rend(); ++it)
            delete *it;
    }
}

bool TOwnerObject::replaceOwned(TObject*& field, TObject* newObject)
{
    if (field != newObject) {
        auto* old = dynamic_cast<TOwnedObject*>(field);
        if (old && old->m_owner == this)
            delete old; // its destructor releases it from this owner
        field = newObject;
    }
    return own(newObject);
}

bool TActionObject::doAction(std::uint8_t, TObject*)
{
    return false;
}
