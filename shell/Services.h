#pragma once
// Typed services the feature folders offer each other. Each service is an interface declared by the folder that
// uses it (or here in shell/ when several folders use it); app/ installs the implementations at start-up, and no
// feature folder installs into another's. A caller asks through `service<I>()` for a pointer that may be null, or
// through `serviceOrNotice<I>()`, which tells the user that the function is not available yet when nobody installed
// the service.
#include <string>

// The message shown for a function whose service nobody installed.
std::string notAvailableText();
// Shows notAvailableText() through the dialog host.
void showNotAvailable();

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

template <class I> I* serviceOrNotice()
{
    I* installed = TServiceSlot<I>::slot();
    if (!installed)
        showNotAvailable();
    return installed;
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
