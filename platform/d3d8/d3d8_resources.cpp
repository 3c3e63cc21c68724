// Buffers, textures and surfaces: locking into system memory, uploads to GL, reference counts.
#include "d3d8_resources.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "d3d8_device.h"
#include "d3d8_s3tc.h"

namespace d3d8 {

// ---- Counted ----------------------------------------------------------------------------------

Counted::Counted(Device* device) : device_(device) { device_->AddRef(); }

// The device reference taken in the constructor is not given back here; ReleasePublic returns it
// when the program's count reaches zero, which for a bound resource happens before it is
// destroyed.
Counted::~Counted() = default;

ULONG Counted::AddRefPublic() {
  // Handed out again while only the device's bindings kept it (GetTexture, GetStreamSource):
  // it holds its device again like any other resource the program holds.
  if (refs_ == 0) device_->AddRef();
  return ++refs_;
}

// Two counts keep the object alive: refs_ for the program and binds_ for the device's bindings.
// With refs_ 1 and binds_ 1, a release drops refs_ to 0 and returns the device reference, but the
// object stays until Unbind deletes it. An extra call at refs_ 0 changes nothing.
ULONG Counted::ReleasePublic() {
  if (refs_ == 0) return 0;
  const ULONG left = --refs_;
  if (left == 0) {
    // Both values are copied out first because `delete this` ends access to the members. The
    // device is released after the deletion, since resource destructors still call into it.
    Device* device = device_;
    const bool bound = binds_ > 0;
    if (!bound) delete this;
    device->Release();  // the device may go now that nothing holds it
  }
  return left;
}

// Deletes only when the program's count is zero as well. No device reference is dropped here, as
// ReleasePublic already did that when refs_ reached zero.
void Counted::Unbind() {
  if (binds_ > 0 && --binds_ == 0 && refs_ == 0) delete this;
}

// ---- PrivateData ------------------------------------------------------------------------------

HRESULT PrivateData::Set(REFGUID guid, const void* data, DWORD size) {
  if (!data && size) return D3DERR_INVALIDCALL;
  // Removing an existing entry first keeps each GUID unique, so Set replaces. A result of
  // D3DERR_NOTFOUND merely means there was nothing to replace.
  Free(guid);
  const BYTE* bytes = static_cast<const BYTE*>(data);
  entries.emplace_back(guid, std::vector<BYTE>(bytes, bytes + size));
  return D3D_OK;
}

HRESULT PrivateData::Get(REFGUID guid, void* data, DWORD* size) const {
  if (!size) return D3DERR_INVALIDCALL;
  for (const auto& [key, value] : entries) {
    if (!IsEqualGUID(key, guid)) continue;
    // A null `data` is a size query and succeeds; a buffer that is too small fails with
    // D3DERR_MOREDATA. Both report the needed size and copy nothing. `*size` is not read for a
    // query, so the caller need not initialise it.
    if (!data || *size < value.size()) {
      *size = static_cast<DWORD>(value.size());
      return data ? D3DERR_MOREDATA : D3D_OK;
    }
    memcpy(data, value.data(), value.size());
    *size = static_cast<DWORD>(value.size());
    return D3D_OK;
  }
  return D3DERR_NOTFOUND;
}

HRESULT PrivateData::Free(REFGUID guid) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return IsEqualGUID(e.first, guid); });
  if (it == entries.end()) return D3DERR_NOTFOUND;
  entries.erase(it);
  return D3D_OK;
}

// ---- ZeroedBytes ------------------------------------------------------------------------------

namespace {
// From this size on a buffer gets pages of its own: the heap may hand out a block that was used
// before, which calloc clears and so makes resident.
constexpr size_t kMappedFrom = 64 * 1024;
}  // namespace

ZeroedBytes::ZeroedBytes(size_t size) {
  if (size >= kMappedFrom) {
    // An anonymous mapping reads as zero without being written, and its pages take up memory only
    // once they are touched.
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) data_ = static_cast<BYTE*>(pages), mapped_ = true;
  } else {
    // calloc may return null for zero bytes, so an empty buffer asks for one byte and keeps a real
    // pointer while size_ stays 0.
    data_ = static_cast<BYTE*>(calloc(size ? size : 1, 1));
  }
  size_ = data_ ? size : 0;
}

// Swapping hands the old block to `other`, whose destructor frees it. mapped_ has to travel with
// data_, because it decides between munmap and free.
ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(mapped_, other.mapped_);
  return *this;
}

ZeroedBytes::~ZeroedBytes() {
  if (mapped_)
    munmap(data_, size_);
  else
    free(data_);
}

// ---- BufferStore ------------------------------------------------------------------------------

HRESULT BufferStore::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  const UINT total = static_cast<UINT>(bytes.size());
  if (offset > total) return D3DERR_INVALIDCALL;
  // Size 0 locks everything from the offset on.
  const UINT length = size == 0 ? total - offset : size;
  // Comparing with the remainder avoids the overflow that offset + size could produce; the check
  // of `offset` above keeps the subtraction from wrapping. With 100 bytes and offset 80, size 0
  // locks 20 bytes and size 30 is refused.
  if (length > total - offset) return D3DERR_INVALIDCALL;
  *data = bytes.data() + offset;
  // Each range is a single span, empty when begin equals end, that grows to cover every lock:
  // 0..16 followed by 64..80 becomes 0..80. There are two of them because Upload clears the dirty
  // one and HighestIndex the unscanned one, at different times.
  auto widen = [&](UINT* begin, UINT* end) {
    if (*begin == *end) {
      *begin = offset, *end = offset + length;
    } else {
      *begin = std::min(*begin, offset), *end = std::max(*end, offset + length);
    }
  };
  widen(&dirtyBegin, &dirtyEnd);
  widen(&unscannedBegin, &unscannedEnd);
  ++locks;
  return D3D_OK;
}

// Unlocking sends nothing to GL. The dirty range waits for Upload, so several locks can share one
// transfer.
HRESULT BufferStore::Unlock() {
  if (locks == 0) return D3DERR_INVALIDCALL;
  --locks;
  return D3D_OK;
}

// Gives an upper bound on the indices in the buffer, reading only what was locked since the last
// scan. If a partial lock overwrites the largest index, the old value remains as the bound until
// the whole buffer is scanned again.
uint32_t IndexBuffer::HighestIndex() {
  BufferStore& s = store();
  if (s.unscannedBegin == s.unscannedEnd) return highest_;
  const UINT size = indexSize();
  // The start rounds down and the end up, so an index touched in part is read too: with 2-byte
  // indices, bytes 3..7 give indices 1 to 3. The end is capped at the number of whole indices in
  // the buffer.
  const UINT first = s.unscannedBegin / size, last = std::min<UINT>(
      (s.unscannedEnd + size - 1) / size, static_cast<UINT>(s.bytes.size() / size));
  // A scan of the whole buffer starts afresh; one of a part can only raise the bound.
  uint32_t highest = (first == 0 && last == s.bytes.size() / size) ? 0 : highest_;
  for (UINT i = first; i < last; ++i) {
    uint32_t index = 0;
    // Copies `size` bytes into a zeroed 32-bit value, which yields the index on a little-endian
    // machine whatever its width.
    memcpy(&index, &s.bytes[static_cast<size_t>(i) * size], size);
    highest = std::max(highest, index);
  }
  highest_ = highest;
  // Still locked: the program may write more, so the range stays to be scanned again.
  if (s.locks == 0) s.unscannedBegin = s.unscannedEnd = 0;
  return highest_;
}

// Sends the dirty span to GL and empties it. Respecifying the whole buffer lets the driver supply
// new storage instead of waiting for draws that still read the old one; a partial write keeps the
// rest of the contents. The GL context must already be current.
void BufferStore::Upload() {
  if (dirtyBegin == dirtyEnd) return;
  if (dirtyBegin == 0 && dirtyEnd == bytes.size())
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_DYNAMIC_DRAW);  // orphans
  else
    glNamedBufferSubData(buffer, dirtyBegin, dirtyEnd - dirtyBegin, bytes.data() + dirtyBegin);
  dirtyBegin = dirtyEnd = 0;
}

namespace {

// GL storage gets its full length at once, because the partial path of Upload can only write
// inside storage that exists.
void CreateStore(BufferStore* store, UINT length) {
  store->bytes = ZeroedBytes(length);
  glCreateBuffers(1, &store->buffer);
  glNamedBufferData(store->buffer, length, store->bytes.data(), GL_DYNAMIC_DRAW);
}

HRESULT NoInterface(void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

// The returned device carries a new reference, which the caller has to release.
HRESULT DeviceOf(Device* device, IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}

}  // namespace

template <typename Interface, D3DRESOURCETYPE kType>
HRESULT ResourceCommon<Interface, kType>::QueryInterface(REFIID, void** object) {
  return NoInterface(object);
}

template <typename Interface, D3DRESOURCETYPE kType>
HRESULT ResourceCommon<Interface, kType>::GetDevice(IDirect3DDevice8** device) {
  return DeviceOf(device_, device);
}

// The member templates are defined in this source file, so other files can link to them only
// through these instantiations. They must follow the definitions, and a new resource type needs
// its own line.
template class ResourceCommon<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER>;
template class ResourceCommon<IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER>;
template class ResourceCommon<IDirect3DTexture8, D3DRTYPE_TEXTURE>;

// ---- Vertex and index buffers -----------------------------------------------------------------

template <typename Interface, typename Desc, D3DRESOURCETYPE kType>
BufferResource<Interface, Desc, kType>::BufferResource(Device* device, const Desc& desc)
    : ResourceCommon<Interface, kType>(device), desc_(desc) {
  CreateStore(&store_, desc.Size);
  // Direct3D 8 requires default-pool resources to be released before a device reset. The
  // destructor takes this count back under the same condition.
  if (desc_.Pool == D3DPOOL_DEFAULT) this->device_->CountDefaultPool(+1);
}

template <typename Interface, typename Desc, D3DRESOURCETYPE kType>
BufferResource<Interface, Desc, kType>::~BufferResource() {
  // The buffer name belongs to the device's GL context, and a release may arrive while another
  // context is current.
  this->device_->MakeCurrent();
  glDeleteBuffers(1, &store_.buffer);
  if (desc_.Pool == D3DPOOL_DEFAULT) this->device_->CountDefaultPool(-1);
}

template <typename Interface, typename Desc, D3DRESOURCETYPE kType>
HRESULT BufferResource<Interface, Desc, kType>::GetDesc(Desc* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

template class BufferResource<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>;
template class BufferResource<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>;

// ---- Surfaces ---------------------------------------------------------------------------------

Surface::Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, IUnknown* owner, Counted* counted)
    : device_(device), kind_(kind), desc_(desc), format_(FindFormat(desc.Format)), owner_(owner), counted_(counted) {
  // Only image surfaces own system memory from the start. A colour target fills memory_ when it is
  // locked, and a texture level uses its texture's memory. An image's format must be one
  // FindFormat knows, as format_ is dereferenced here.
  if (kind_ == Kind::kImage) memory_.assign(ImageBytes(*format_, desc.Width, desc.Height), 0);
}

D3DSURFACE_DESC SurfaceDesc(const FormatInfo& format, DWORD usage, D3DPOOL pool, UINT width, UINT height,
                            D3DMULTISAMPLE_TYPE samples) {
  // The size counts one sample per pixel even for a multisampled surface: 640 x 480 at 4 bytes is
  // 1,228,800 bytes.
  return {format.format, D3DRTYPE_SURFACE, usage, pool, ImageBytes(format, width, height), samples, width, height};
}

void Surface::AllocateTargetImage() {
  const GLsizei w = static_cast<GLsizei>(desc_.Width), h = static_cast<GLsizei>(desc_.Height);
  // The Direct3D multisample constants equal their sample counts, so D3DMULTISAMPLE_4_SAMPLES
  // converts to 4. GL takes 0 as single-sampled.
  image_.samples = desc_.MultiSampleType == D3DMULTISAMPLE_NONE ? 0 : static_cast<GLsizei>(desc_.MultiSampleType);
  // Multisampled and depth images become renderbuffers; a single-sampled colour target becomes a
  // texture, as glTextureStorage2D cannot allocate multisampled storage.
  if (image_.samples || kind_ == Kind::kDepthStencil) {
    glCreateRenderbuffers(1, &image_.renderbuffer);
    glNamedRenderbufferStorageMultisample(image_.renderbuffer, image_.samples, format_->internalFormat, w, h);
  } else {
    glCreateTextures(GL_TEXTURE_2D, 1, &image_.texture);
    glTextureStorage2D(image_.texture, 1, format_->internalFormat, w, h);
  }
}

Surface::~Surface() {
  // The device lets go of the image before its name is deleted, because GL may give the same name
  // to a later object.
  if (image_.renderbuffer || image_.texture) device_->ForgetImage(image_);
  if (image_.renderbuffer || (image_.texture && kind_ != Kind::kTextureLevel)) {
    device_->MakeCurrent();
    if (image_.renderbuffer) glDeleteRenderbuffers(1, &image_.renderbuffer);
    if (image_.texture && kind_ != Kind::kTextureLevel) glDeleteTextures(1, &image_.texture);
  }
}

HRESULT Surface::QueryInterface(REFIID, void** object) { return NoInterface(object); }

// A surface with an owner has no count of its own: holding a texture's level holds the whole
// texture. A standalone surface counts through its OwnedSurface.
ULONG Surface::AddRef() { return owner_ ? owner_->AddRef() : counted_->AddRefPublic(); }

ULONG Surface::Release() { return owner_ ? owner_->Release() : counted_->ReleasePublic(); }

void Surface::Bind() {
  if (counted_) counted_->Bind();
}

void Surface::Unbind() {
  if (counted_) counted_->Unbind();
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) { return DeviceOf(device_, device); }

HRESULT Surface::GetContainer(REFIID, void** container) {
  if (!container) return D3DERR_INVALIDCALL;
  // A texture's level reports the texture and any other surface the device. The interface ID is
  // ignored, and the caller receives a new reference.
  IUnknown* object = texture_ ? static_cast<IUnknown*>(static_cast<IDirect3DTexture8*>(texture_))
                              : static_cast<IUnknown*>(device_);
  object->AddRef();
  *container = object;
  return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  // The texture keeps the lock state of its levels, so a lock through the surface and one through
  // the texture exclude each other.
  if (texture_) return texture_->LockRect(level_, locked, rect, flags);
  if (locked_) return D3DERR_INVALIDCALL;
  const UINT pitch = RowPitch(*format_, desc_.Width);
  RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
  if (r.left < 0 || r.top < 0 || r.right > static_cast<LONG>(desc_.Width) ||
      r.bottom > static_cast<LONG>(desc_.Height) || r.left >= r.right || r.top >= r.bottom ||
      !BlockAligned(*format_, r, desc_.Width, desc_.Height))
    return D3DERR_INVALIDCALL;
  if (kind_ == Kind::kColorTarget) {
    // Only targets created lockable (or the back buffer with the lockable flag) can be read.
    if (!lockable) return D3DERR_INVALIDCALL;
    // The whole target is read back even for a small rectangle, because UnlockRect writes the
    // whole image and must not lose the pixels outside it.
    memory_.resize(static_cast<size_t>(pitch) * desc_.Height);
    const RECT all{0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
    device_->ReadSurface(this, all, memory_.data(), pitch);
  } else if (kind_ != Kind::kImage) {
    return D3DERR_INVALIDCALL;
  }
  locked->Pitch = static_cast<INT>(pitch);
  locked->pBits = memory_.data() + PixelOffset(*format_, pitch, r.left, r.top);
  locked_ = true;
  readOnlyLock_ = (flags & D3DLOCK_READONLY) != 0;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (texture_) return texture_->UnlockRect(level_);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // A read-only lock skips the write-back. An image surface needs none, since memory_ is its only
  // storage.
  if (kind_ == Kind::kColorTarget && !readOnlyLock_) {
    const RECT all{0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
    device_->WriteSurface(this, all, memory_.data(), RowPitch(*format_, desc_.Width));
  }
  return D3D_OK;
}

OwnedSurface::OwnedSurface(Device* device, Surface::Kind kind, const D3DSURFACE_DESC& desc)
    : Counted(device), surface(device, kind, desc, nullptr, this) {
  // Images stay out of the default-pool count whatever pool they name; the destructor tests the
  // same two conditions to keep the count balanced.
  if (desc.Pool == D3DPOOL_DEFAULT && kind != Surface::Kind::kImage) device_->CountDefaultPool(+1);
}

OwnedSurface::~OwnedSurface() {
  if (surface.desc().Pool == D3DPOOL_DEFAULT && surface.kind() != Surface::Kind::kImage)
    device_->CountDefaultPool(-1);
}

// ---- Textures ---------------------------------------------------------------------------------

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo* format,
                 D3DPOOL pool)
    : ResourceCommon(device), format_(format), pool_(pool) {
  // Counts the levels down to 1 x 1, halving each side and stopping at 1: 256 x 64 gives 9. A
  // request for 0 levels means the full chain, and a larger request is cut to it because GL
  // refuses storage with more.
  UINT full = 1;
  for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
  const UINT count = levels == 0 ? full : std::min(levels, full);
  const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  // DXT5 starts as DXT1 in GL and changes for good at the first level DXT1 cannot hold (see
  // d3d8_s3tc.h).
  heldAsDxt1_ = format->format == D3DFMT_DXT5;
  CreateGlTexture(count, width, height);
  levels_.resize(count);
  for (UINT i = 0; i < count; ++i) {
    Level& level = levels_[i];
    level.width = std::max(1u, width >> i);
    level.height = std::max(1u, height >> i);
    const UINT size = ImageBytes(*format, level.width, level.height);
    // The total is kept so that the destructor can hand the same number of bytes back to the
    // device.
    bytes_ += size;
    // Render targets get no system copy. The empty memory is also what makes LockRect refuse them
    // and UploadLevel skip them.
    if (!target) level.memory.assign(size, 0);
    D3DSURFACE_DESC desc{format->format, D3DRTYPE_SURFACE, usage, pool, size, D3DMULTISAMPLE_NONE,
                         level.width, level.height};
    level.surface = std::make_unique<Surface>(
        device, target ? Surface::Kind::kColorTarget : Surface::Kind::kTextureLevel, desc,
        static_cast<IDirect3DTexture8*>(this), this);
    level.surface->SetTextureLevel(this, i);
    level.surface->image().texture = texture_;
    level.surface->image().level = static_cast<GLint>(i);
  }
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPool(+1);
}

void Texture::CreateGlTexture(UINT levels, UINT width, UINT height) {
  glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
  // This storage is immutable: its format cannot change later, which is why StoreAsDxt5 has to
  // create a new texture object.
  glTextureStorage2D(texture_, static_cast<GLsizei>(levels),
                     heldAsDxt1_ ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : format_->internalFormat,
                     static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  // Only formats that read differently from their storage get a swizzle (it costs GL a view).
  constexpr GLint kIdentity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  if (memcmp(format_->swizzle, kIdentity, sizeof kIdentity) != 0)
    glTextureParameteriv(texture_, GL_TEXTURE_SWIZZLE_RGBA, format_->swizzle);
  glTextureParameteri(texture_, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
}

// A DXT5 level that DXT1 cannot hold: GL's storage becomes DXT5 and takes every level again.
void Texture::StoreAsDxt5() {
  glDeleteTextures(1, &texture_);
  // Must be cleared before the next calls; otherwise CreateGlTexture would allocate DXT1 again and
  // UploadLevel would come back here.
  heldAsDxt1_ = false;
  CreateGlTexture(static_cast<UINT>(levels_.size()), levels_[0].width, levels_[0].height);
  // Each level's surface holds a copy of the GL name, which the new texture has made stale. The
  // device is told of the change before the uploads.
  for (Level& l : levels_) l.surface->image().texture = texture_;
  device_->TextureReplaced(this);
  // The system copies hold every level's contents, so the new texture can be filled without
  // reading the old one.
  for (UINT i = 0; i < levels_.size(); ++i) UploadLevel(i);
}

Texture::~Texture() {
  device_->MakeCurrent();
  // Clearing the levels explicitly runs the surface destructors, which call the device's
  // ForgetImage, while the texture's name still exists.
  levels_.clear();
  glDeleteTextures(1, &texture_);
  device_->ReleaseTextureMemory(bytes_);
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPool(-1);
}


HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = levels_[level].surface->desc();
  return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  // The level shares the texture's count, so the reference is taken on the texture and the
  // caller's Release on the surface gives it back.
  AddRef();
  *surface = levels_[level].surface.get();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || level >= levels_.size()) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  // Default-pool render targets cannot be locked in Direct3D 8.
  if (l.memory.empty() || l.locked) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(l.width), static_cast<LONG>(l.height)};
  if (r.left < 0 || r.top < 0 || r.right > static_cast<LONG>(l.width) || r.bottom > static_cast<LONG>(l.height) ||
      r.left >= r.right || r.top >= r.bottom || !BlockAligned(*format_, r, l.width, l.height))
    return D3DERR_INVALIDCALL;
  const UINT pitch = RowPitch(*format_, l.width);
  locked->Pitch = static_cast<INT>(pitch);
  // Points into the level's lasting system copy, so nothing is read from GL. In a DXT1 level 64
  // pixels wide the pitch is 16 blocks of 8 bytes, 128; pixel (8, 4) starts at 128 + 16 = 144.
  locked->pBits = l.memory.data() + PixelOffset(*format_, pitch, r.left, r.top);
  l.locked = true;
  l.readOnlyLock = (flags & D3DLOCK_READONLY) != 0;
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  // The whole level is sent even if only a rectangle was locked.
  if (!levels_[level].readOnlyLock) UploadLevel(level);
  return D3D_OK;
}

void Texture::UploadLevel(UINT level) {
  Level& l = levels_[level];
  if (l.memory.empty()) return;
  device_->MakeCurrent();
  if (heldAsDxt1_) {
    std::vector<BYTE>& blocks = device_->dxt1Staging();
    // When the blocks do not fit DXT1, StoreAsDxt5 uploads all levels, this one included, so
    // nothing is left to do here.
    if (!Dxt5ColoursAsDxt1(l.memory.data(), l.memory.size(), &blocks)) return StoreAsDxt5();
    glCompressedTextureSubImage2D(texture_, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(l.width),
                                  static_cast<GLsizei>(l.height), GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                                  static_cast<GLsizei>(blocks.size()), blocks.data());
  } else if (format_->blockBytes) {
    glCompressedTextureSubImage2D(texture_, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(l.width),
                                  static_cast<GLsizei>(l.height), format_->internalFormat,
                                  static_cast<GLsizei>(l.memory.size()), l.memory.data());
  } else {
    // Rows are packed without padding: an L8 level 3 pixels wide has a pitch of 3 bytes. The
    // upload therefore relies on GL_UNPACK_ALIGNMENT being 1.
    glTextureSubImage2D(texture_, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(l.width),
                        static_cast<GLsizei>(l.height), format_->uploadFormat, format_->uploadType, l.memory.data());
  }
}

}  // namespace d3d8
