// Small owners for COM pointers, BSTRs and VARIANTs, shared by the COM-based
// parts of the Win32 layer (WMI, the Task Scheduler, DXGI).
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

#include <string>
#include <utility>

#include "platform/unique_handle.h"

namespace plat::win32 {

// Holds one reference to a COM interface and releases it.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(Interface* adopted) : p_(adopted) {}
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* get() const { return p_; }
    Interface* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // The address to receive a new reference; anything held is released first.
    Interface** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    Interface* release() { return std::exchange(p_, nullptr); }
    void reset(Interface* adopted = nullptr) {
        Interface* old = std::exchange(p_, adopted);
        if (old) old->Release();
    }

    // QueryInterface into another holder; empty on failure.
    template <class Other>
    ComPtr<Other> as(const IID& iid) const {
        ComPtr<Other> out;
        if (p_ && FAILED(p_->QueryInterface(iid, out.putVoid()))) out.reset();
        return out;
    }

private:
    Interface* p_ = nullptr;
};

// A BSTR copied from `text`, freed with SysFreeString. Null when the
// allocation failed.
class Bstr : public UniqueHandle<BSTR, SysFreeString> {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : UniqueHandle(SysAllocString(text)) {}
    explicit Bstr(const std::wstring& text) : Bstr(text.c_str()) {}
};

// A VARIANT prepared with VariantInit and cleared with VariantClear.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    ~Variant() { VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    VARIANT* get() { return &v_; }
    const VARIANT& value() const { return v_; }

private:
    VARIANT v_;
};

// An empty (VT_EMPTY) VARIANT for "not given" arguments passed by value.
inline VARIANT emptyVariant() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

}  // namespace plat::win32
