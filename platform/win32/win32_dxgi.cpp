// Graphics adapters through DXGI.
#include "platform/dxgi.h"

#include <windows.h>
#include <dxgi.h>

#include <iterator>
#include <utility>

#include "platform/outside_bytes.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/system_library.h"

namespace plat {
namespace {

using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);

}  // namespace

bool enumerateAdapters(std::vector<AdapterDesc>& out) {
    out.clear();
    // Not imported: dxgi.dll is not a known library, so an import would be
    // looked for in the program's folder first. Unloaded again on return,
    // after the factory and every adapter are released.
    const win32::SystemLibrary dxgi(L"dxgi.dll");
    const auto createFactory = reinterpret_cast<CreateFactoryFn>(dxgi.entry("CreateDXGIFactory"));
    if (createFactory == nullptr) return false;
    win32::ComPtr<IDXGIFactory> factory;
    if (FAILED(createFactory(__uuidof(IDXGIFactory), factory.putVoid())) || !factory) return false;
    for (UINT index = 0;; ++index) {
        win32::ComPtr<IDXGIAdapter> adapter;
        if (factory->EnumAdapters(index, adapter.put()) != S_OK || !adapter) break;
        DXGI_ADAPTER_DESC desc{};
        if (FAILED(adapter->GetDesc(&desc))) continue;
        AdapterDesc entry;
        // The field need not hold a NUL: never read past its 128 units.
        entry.description = textBeforeNul(desc.Description, std::size(desc.Description));
        entry.vendorId = desc.VendorId;
        entry.dedicatedVideoMemory = desc.DedicatedVideoMemory;
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace plat
