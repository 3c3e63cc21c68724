// ID3DXBuffer: a byte block with a COM reference count; released with its last reference.
#include "d3dx8_buffer.h"

#include <new>

namespace d3dx8 {
namespace {

// A reference-counted byte block behind the COM interface, made by NewBuffer and D3DXCreateBuffer.
// The count starts at 1, so the creator owns the first reference, and the Release that takes it to
// zero deletes the object and its bytes. A failed byte allocation shows only through ok(), which
// NewBuffer asks before handing the object out.
class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(size_t size) : bytes_(new (std::nothrow) BYTE[size ? size : 1]()), size_(size) {}
  ~Buffer() { delete[] bytes_; }
  bool ok() const { return bytes_ != nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    static constexpr IID kUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    if (IsEqualGUID(riid, kUnknown) || IsEqualGUID(riid, IID_ID3DXBuffer)) {
      AddRef();
      *object = static_cast<ID3DXBuffer*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_; }
  DWORD STDMETHODCALLTYPE GetBufferSize() override { return DWORD(size_); }

 private:
  BYTE* bytes_;
  size_t size_;
  ULONG references_ = 1;
};

}  // namespace

ID3DXBuffer* NewBuffer(const void* data, size_t size) {
  Buffer* buffer = new (std::nothrow) Buffer(size);
  // Object and bytes are separate allocations, so the object can exist without its bytes.
  if (buffer && !buffer->ok()) {
    delete buffer;
    buffer = nullptr;
  }
  // Without data the block keeps the zeros the constructor gave it, as D3DXCreateBuffer relies on.
  if (buffer && data && size) memcpy(buffer->GetBufferPointer(), data, size);
  return buffer;
}

}  // namespace d3dx8

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return D3DERR_INVALIDCALL;
  *ppBuffer = d3dx8::NewBuffer(nullptr, NumBytes);
  return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}
