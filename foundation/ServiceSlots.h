#pragma once
// Typed services: each is an interface; its one implementation is installed at start-up and found through
// `service<I>()` (null while nobody installed it). Kept here, below every library, so that a library below the shell
// can ask for a service too; shell/Services.h adds the notice for a missing one.

template <class I> class TServiceSlot
{
public:
    static I*& slot()
    {
        static I* installed = nullptr;
        return installed;
    }
};

// Installs (or, with null, removes) the implementation of I.
template <class I> void installService(I* implementation)
{
    TServiceSlot<I>::slot() = implementation;
}

template <class I> I* service()
{
    return TServiceSlot<I>::slot();
}

// Installs an implementation for the lifetime of a scope and puts the previous one back (tests).
template <class I> class TScopedService
{
public:
    explicit TScopedService(I* implementation) : m_previous(service<I>()) { installService<I>(implementation); }
    ~TScopedService() { installService<I>(m_previous); }
    TScopedService(const TScopedService&) = delete;
    TScopedService& operator=(const TScopedService&) = delete;

private:
    I* m_previous;
};
