// Test support: the IUnknown part of a fake COM object, counting its references and deleting
// itself at the last Release; it answers QueryInterface for IUnknown and the one interface.
#pragma once

#include <windows.h>

#include <atomic>

namespace tavrin::recording {

template <class Interface>
class ComFake : public Interface {
public:
    virtual ~ComFake() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace tavrin::recording
