// Owners of COM: the apartment of a thread, interface pointers and CoTaskMem blocks (the family's other
// owners: handles_win.hpp, handles_gdi_win.hpp, handles_clipboard_win.hpp). Each releases what it holds
// when it goes; none can be copied.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "base/owned.hpp"

namespace tavrin {

// COM on the calling thread for the lifetime of the object. When the thread already uses another
// apartment model the start fails with RPC_E_CHANGED_MODE; COM is then usable but not ended here.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED)
        : hr_(CoInitializeEx(nullptr, model)) {}
    ~ComApartment() {
        if (SUCCEEDED(hr_)) CoUninitialize();  // S_OK and S_FALSE both need the matching call
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    bool started() const { return SUCCEEDED(hr_); }
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// One reference to a COM interface.
template <class T>
struct ComTraits {
    using Handle = T*;
    static Handle null() { return nullptr; }
    static void close(Handle p) { p->Release(); }
};

template <class T>
class ComPtr : public Owned<ComTraits<T>> {
public:
    using Owned<ComTraits<T>>::Owned;

    T* operator->() const { return this->get(); }
    // For calls that take `void**` with an interface id.
    void** put_void() { return reinterpret_cast<void**>(this->put()); }
};

// Memory that Windows allocated with CoTaskMemAlloc.
template <class T>
struct CoTaskMemTraits {
    using Handle = T*;
    static Handle null() { return nullptr; }
    static void close(Handle memory) { CoTaskMemFree(memory); }
};
template <class T>
using CoTaskMem = Owned<CoTaskMemTraits<T>>;
// A wide string of known folders and shell item names.
using CoTaskMemText = CoTaskMem<wchar_t>;

}  // namespace tavrin
