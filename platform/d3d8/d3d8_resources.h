// Resources of a device: vertex and index buffers, textures and surfaces. Each keeps a system
// memory copy where Direct3D lets the program lock it and a GL object the device draws from.
// Reference counts follow Direct3D 8: a resource holds its device while the program holds it,
// the device's own bindings keep it alive without counting, and a texture's surfaces share the
// texture's count.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "d3d8.h"
#include "d3d8_formats.h"

namespace d3d8 {

class Device;

// ---- Reference counting -----------------------------------------------------------------------

class Counted {
 public:
  ULONG AddRefPublic();
  ULONG ReleasePublic();
  // Bindings of the device (stream sources, textures, render targets): no public count.
  void Bind() { ++binds_; }
  void Unbind();

 protected:
  explicit Counted(Device* device);
  virtual ~Counted();
  Device* device_;

 private:
  ULONG refs_ = 1;
  ULONG binds_ = 0;
};

// Private data of IDirect3DResource8 / IDirect3DSurface8.
struct PrivateData {
  HRESULT Set(REFGUID guid, const void* data, DWORD size);
  HRESULT Get(REFGUID guid, void* data, DWORD* size) const;
  HRESULT Free(REFGUID guid);
  std::vector<std::pair<GUID, std::vector<BYTE>>> entries;
};

// ---- Buffers ----------------------------------------------------------------------------------

// Zero-filled memory whose pages become resident only when written: a buffer the program
// fills only in part, such as a tree type's room for 3000 quads, keeps no memory for the rest.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(size_t size);
  ZeroedBytes(ZeroedBytes&& other) noexcept { *this = std::move(other); }
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;
  ~ZeroedBytes();
  BYTE* data() const { return data_; }
  size_t size() const { return size_; }
  BYTE& operator[](size_t i) const { return data_[i]; }

 private:
  BYTE* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

// The memory and GL buffer behind a vertex or index buffer; Unlock marks the written range and
// the device uploads it before the next draw that reads it.
struct BufferStore {
  ZeroedBytes bytes;
  GLuint buffer = 0;
  UINT dirtyBegin = 0, dirtyEnd = 0;
  UINT unscannedBegin = 0, unscannedEnd = 0;  // written since an index buffer last scanned them
  UINT locks = 0;
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT Unlock();
  void Upload();  // makes the GL buffer current with the memory
};

// Vertex and index buffers differ only in their interface, description and resource type.
// What every resource answers the same way: counts, private data, priority, its type.
template <typename Interface, D3DRESOURCETYPE kType>
class ResourceCommon : public Interface, public Counted {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID g, const void* d, DWORD s, DWORD) override { return data_.Set(g, d, s); }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID g, void* d, DWORD* s) override { return data_.Get(g, d, s); }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID g) override { return data_.Free(g); }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD p) override { DWORD old = priority_; priority_ = p; return old; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return priority_; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return kType; }

 protected:
  explicit ResourceCommon(Device* device) : Counted(device) {}

 private:
  PrivateData data_;
  DWORD priority_ = 0;
};

// Vertex and index buffers differ only in their interface, description and resource type.
template <typename Interface, typename Desc, D3DRESOURCETYPE kType>
class BufferResource : public ResourceCommon<Interface, kType> {
 public:
  BufferResource(Device* device, const Desc& desc);
  ~BufferResource() override;
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
    return store_.Lock(offset, size, data, flags);
  }
  HRESULT STDMETHODCALLTYPE Unlock() override { return store_.Unlock(); }
  HRESULT STDMETHODCALLTYPE GetDesc(Desc* desc) override;

  BufferStore& store() { return store_; }

 protected:
  Desc desc_;

 private:
  BufferStore store_;
};

class VertexBuffer final : public BufferResource<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER> {
 public:
  using BufferResource::BufferResource;
};

class IndexBuffer final : public BufferResource<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER> {
 public:
  using BufferResource::BufferResource;
  UINT indexSize() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }
  // An upper bound of every index the buffer holds, kept by scanning only what was written.
  uint32_t HighestIndex();

 private:
  uint32_t highest_ = 0;
};

// ---- Surfaces ---------------------------------------------------------------------------------

// The description of a surface of `format` in the default pool or system memory.
D3DSURFACE_DESC SurfaceDesc(const FormatInfo& format, DWORD usage, D3DPOOL pool, UINT width, UINT height,
                            D3DMULTISAMPLE_TYPE samples);

class Texture;

// Where a surface's pixels live on the GL side, for framebuffer attachment and read-back.
struct GlImage {
  GLuint texture = 0;       // a 2-D texture level ...
  GLint level = 0;
  GLuint renderbuffer = 0;  // ... or a (multisampled) renderbuffer
  GLsizei samples = 0;
};

class Surface final : public IDirect3DSurface8 {
 public:
  enum class Kind { kTextureLevel, kImage, kColorTarget, kDepthStencil };

  // owner: the texture of a level or the device for its implicit buffers; their count is the
  // owner's. Standalone surfaces (owner null) count for themselves.
  Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, IUnknown* owner, Counted* counted);
  ~Surface();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID g, const void* d, DWORD s, DWORD) override { return data_.Set(g, d, s); }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID g, void* d, DWORD* s) override { return data_.Get(g, d, s); }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID g) override { return data_.Free(g); }
  HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** container) override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;

  Kind kind() const { return kind_; }
  const D3DSURFACE_DESC& desc() const { return desc_; }
  const FormatInfo* format() const { return format_; }
  GlImage& image() { return image_; }
  // Memory of an image surface or a lockable target; a texture level's lives in its texture.
  std::vector<BYTE>& memory() { return memory_; }
  Texture* texture() const { return texture_; }
  void SetTextureLevel(Texture* texture, UINT level) { texture_ = texture, level_ = level; }
  UINT level() const { return level_; }
  bool lockable = false;
  // GL storage of a render target or depth-stencil surface, from its description: a
  // renderbuffer when multisampled or depth, a texture otherwise (so that it can be read back).
  void AllocateTargetImage();
  // The device's bindings of this surface (render target, depth) keep it or its texture alive.
  void Bind();
  void Unbind();

 private:
  Device* device_;
  Kind kind_;
  D3DSURFACE_DESC desc_;
  const FormatInfo* format_;
  IUnknown* owner_;
  Counted* counted_;
  Texture* texture_ = nullptr;
  UINT level_ = 0;
  GlImage image_;
  std::vector<BYTE> memory_;
  bool locked_ = false;
  bool readOnlyLock_ = false;
  PrivateData data_;
};

// A standalone surface (image, render target, depth-stencil) with its own count.
class OwnedSurface final : public Counted {
 public:
  OwnedSurface(Device* device, Surface::Kind kind, const D3DSURFACE_DESC& desc);
  ~OwnedSurface() override;
  Surface surface;
};

// ---- Textures ---------------------------------------------------------------------------------

class Texture final : public ResourceCommon<IDirect3DTexture8, D3DRTYPE_TEXTURE> {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo* format, D3DPOOL pool);
  ~Texture() override;
  DWORD STDMETHODCALLTYPE SetLOD(DWORD lod) override { DWORD old = lod_; lod_ = lod; return old; }
  DWORD STDMETHODCALLTYPE GetLOD() override { return lod_; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT*) override { return D3D_OK; }

  GLuint glTexture() const { return texture_; }
  UINT bytes() const { return bytes_; }
  // Level memory, for copies into the level (CopyRects) followed by UploadLevel.
  std::vector<BYTE>& levelMemory(UINT level) { return levels_[level].memory; }
  void UploadLevel(UINT level);

 private:
  void CreateGlTexture(UINT levels, UINT width, UINT height);
  void StoreAsDxt5();

  struct Level {
    UINT width, height;
    std::vector<BYTE> memory;  // empty for render targets
    std::unique_ptr<Surface> surface;
    bool locked = false;
    bool readOnlyLock = false;
  };
  const FormatInfo* format_;
  D3DPOOL pool_;
  GLuint texture_ = 0;
  bool heldAsDxt1_ = false;  // a DXT5 texture GL holds as DXT1 while DXT1 reads every level alike
  UINT bytes_ = 0;
  std::vector<Level> levels_;
  DWORD lod_ = 0;
};

inline Surface* AsSurface(IDirect3DSurface8* surface) { return static_cast<Surface*>(surface); }

// Every base texture of the stand-in is a Texture (no cube or volume textures).
inline Texture* AsTexture(IDirect3DBaseTexture8* base) {
  return static_cast<Texture*>(static_cast<IDirect3DTexture8*>(base));
}

}  // namespace d3d8
