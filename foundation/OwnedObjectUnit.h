#pragma once
// One ownership model for the whole program: an owned object knows its owner, an owner frees what it owns when it
// goes (last owned first), and an action object adds one overridable hook. Object lists build on these.
#include <cstdint>
#include <memory>
#include <vector>

// The root of every object that lists and owners may hold and free through a base pointer.
class TObject
{
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

class TOwnerObject;

class TOwnedObject : public TObject
{
public:
    TOwnedObject() = default;
    // Leaves its owner's list, so an owner never frees an object that is already gone.
    ~TOwnedObject() override;

    TOwnerObject* owner() const { return m_owner; }

private:
    friend class TOwnerObject;
    TOwnerObject* m_owner = nullptr; // observes, does not own
};

class TOwnerObject : public TOwnedObject
{
public:
    TOwnerObject() = default;
    ~TOwnerObject() override;

    // Makes this object the owner of child; a TOwnedObject child leaves its previous owner. False for a null child
    // or this object itself.
    bool own(TObject* child);
    // Forgets child (first occurrence) without freeing it.
    void release(TObject* child);
    // Frees every owned object, the last owned first.
    void freeOwnedObjects();
    // Puts newObject into an owned field: the old object is freed only when this owner owned it.
    bool replaceOwned(TObject*& field, TObject* newObject);
    template <class T> bool replaceOwned(T*& field, T* newObject)
    {
        TObject* slot = field;
        const bool result = replaceOwned(slot, static_cast<TObject*>(newObject));
        field = newObject;
        return result;
    }

    // Null until something is owned; dropped again as soon as it becomes empty.
    const std::vector<TObject*>* ownedList() const { return m_ownedList.get(); }
    int ownedCount() const { return m_ownedList ? static_cast<int>(m_ownedList->size()) : 0; }

private:
    std::unique_ptr<std::vector<TObject*>> m_ownedList;
};

class TActionObject : public TOwnerObject
{
public:
    // The one hook derived classes may override; the base does nothing.
    virtual bool doAction(std::uint8_t code, TObject* subject);
};
