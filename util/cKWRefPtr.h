#pragma once

#include "util/PXTypes.h"

// The intrusive reference-holding pointer: AddRef on take, Release on drop.
template <typename T>
class cKWRefPtr
{
public:
    cKWRefPtr() = default;
    cKWRefPtr(T* p) : mp(p)
    {
        if (mp)
            mp->AddRef();
    }
    cKWRefPtr(const cKWRefPtr& other) : cKWRefPtr(other.mp) {}
    cKWRefPtr(cKWRefPtr&& other) noexcept : mp(other.mp) { other.mp = nullptr; }
    template <typename U>
    cKWRefPtr(const cKWRefPtr<U>& other) : cKWRefPtr(other.get())
    {
    }
    ~cKWRefPtr()
    {
        // A Release that throws must not escape a destructor.
        try
        {
            if (mp)
                mp->Release();
        }
        catch (...)
        {
        }
    }

    // AddRef the new pointer before releasing the old, so self-owned chains stay alive.
    cKWRefPtr& operator=(T* p)
    {
        if (p != mp)
        {
            if (p)
                p->AddRef();
            T* old = mp;
            mp = p;
            if (old)
                old->Release();
        }
        return *this;
    }
    cKWRefPtr& operator=(const cKWRefPtr& other) { return *this = other.mp; }
    cKWRefPtr& operator=(cKWRefPtr&& other) noexcept
    {
        if (this != &other)
        {
            T* old = mp;
            mp = other.mp;
            other.mp = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }

    void Reset() { *this = static_cast<T*>(nullptr); }

    // Takes over a reference the caller already owns (the out pointer of a query or creation).
    void Attach(T* p)
    {
        T* old = mp;
        mp = p;
        if (old)
            old->Release();
    }
    T* Detach()
    {
        T* p = mp;
        mp = nullptr;
        return p;
    }

    // For out parameters of queries: drops the current pointer and hands out the slot.
    T** AsOutParam()
    {
        Reset();
        return &mp;
    }
    void** AsPPVoid()
    {
        Reset();
        return reinterpret_cast<void**>(&mp);
    }

    T* get() const { return mp; }
    operator T*() const { return mp; }
    T* operator->() const { return mp; }
    T& operator*() const { return *mp; }
    explicit operator bool() const { return mp != nullptr; }

private:
    T* mp = nullptr;
};
