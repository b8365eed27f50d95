#pragma once
// IUnknown written once: reference counting and QueryInterface for an object
// that answers IUnknown and the interfaces `Iids` through its one interface
// `Itf`. `Derived` is the implementing class (it is deleted as such when the
// last reference goes, and may hook `counted` to follow the count); nothing is
// added to the interface's table of methods.
#include "platform/com/com.h"

#include <atomic>

namespace kx::com {

template <class Derived, class Itf, const IID &...Iids>
class Unknown : public Itf {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || ((riid == Iids) || ...)) {
            *ppv = static_cast<Itf *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        const ULONG now = ++refs_;
        static_cast<Derived *>(this)->counted(now, true);
        return now;
    }
    ULONG Release() override
    {
        const ULONG now = --refs_;
        if (now == 0)
            delete static_cast<Derived *>(this);
        else
            static_cast<Derived *>(this)->counted(now, false);
        return now;
    }

protected:
    // `initial` references are held by whoever creates the object.
    explicit Unknown(ULONG initial = 0) : refs_(initial) {}
    ~Unknown() = default;
    // Runs after every change of the count that leaves the object alive.
    void counted(ULONG /*now*/, bool /*up*/) {}

private:
    std::atomic<ULONG> refs_;
};

} // namespace kx::com
