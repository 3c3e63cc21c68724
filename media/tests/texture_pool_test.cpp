// The texture manager and the vertex-buffer pool on a real headless device of the Direct3D 8
// stand-in: de-duplication, the format rules and the retry, the warning texts, handle
// allocation and re-creation, and the screen quad's corners.
#include <gtest/gtest.h>

#include <d3d8.h>

#include <memory>
#include <string>
#include <vector>

#include "media/archive_reader.h"
#include "media/media_resource.h"
#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "media/vertex_shader_loader.h"
#include "win32_message_box.h"
#include "tests/support/headless_present.h"

namespace {

// A 2 x 2 24-bit BMP file.
std::vector<uint8_t> SmallBitmap() {
  // The 14-byte file header and 40-byte info header put the pixels at offset 54; two rows of 8
  // bytes bring the file to the stated 70.
  std::vector<uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                              1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int row = 0; row < 2; ++row) {
    // Colours are stored blue first, so each row is a blue pixel and a green one. Their 6 bytes
    // are padded to 8 because BMP rows are multiples of four bytes.
    bmp.insert(bmp.end(), {255, 0, 0, 0, 255, 0, 0, 0});  // two pixels and the row padding
  }
  return bmp;
}

// Gives each test its own device, texture manager and buffer pool, and collects message boxes as
// "caption|text" in boxes. TearDown also checks that nothing made during the test keeps the device
// alive.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = HeadlessPresentParameters(800, 600);
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                 &device))) {
      // TearDown runs even after a skipped SetUp and releases the device only when this is not
      // null.
      device = nullptr;
      GTEST_SKIP() << "the Direct3D 8 stand-in makes no headless device yet";
    }
    win32::SetMessageBoxObserver([this](HWND, const char* text, const char* caption, UINT type) {
      boxes.push_back(std::string(caption) + "|" + text);
      return IDOK;
    });
    textures = std::make_unique<TextureManager>();
    textures->InitTextures(d3d, device, D3DFMT_X8R8G8B8, nullptr);
    pool = std::make_unique<VertexBufferPool>();
    pool->InitPool(device, nullptr);
  }
  void TearDown() override {
    // The observer captures this fixture object, which is destroyed after the test, so it must be
    // removed first.
    win32::SetMessageBoxObserver({});
    // Textures and buffers hold references to the device, so they go first; otherwise the count
    // returned by the device's Release below could not reach 0.
    if (textures) textures->ReleaseTextures();
    if (pool) pool->ReleasePool();
    if (device != nullptr) {
      EXPECT_EQ(device->Release(), 0u) << "something still holds the device";
    }
    if (d3d != nullptr) d3d->Release();
  }

  // Reads the format the texture really got, which may differ from the one asked for.
  // D3DFMT_UNKNOWN means that the slot holds no texture. The reference must have a valid index, as
  // it is not checked here.
  D3DFORMAT LevelFormat(const TextureRef& ref) {
    IDirect3DTexture8* texture = textures->entries[ref.index].texture;
    D3DSURFACE_DESC description = {};
    if (texture == nullptr || FAILED(texture->GetLevelDesc(0, &description))) return D3DFMT_UNKNOWN;
    return description.Format;
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  // Both pointers stay null when SetUp stops early, which is why TearDown tests them.
  std::unique_ptr<TextureManager> textures;
  std::unique_ptr<VertexBufferPool> pool;
  std::vector<std::string> boxes;
};

// Name and folder together form the key: b repeats a's pair and gets slot 0 back, while another
// folder or another letter case takes a new slot. Unlike an archive lookup, which ignores case, a
// texture asked for in two spellings is loaded twice.
TEST_F(DeviceTest, TexturesAreSharedByNameAndFolder) {
  std::vector<uint8_t> bmp = SmallBitmap();
  TextureRef a = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "grass5.tga", "Texture\\");
  TextureRef b = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "grass5.tga", "Texture\\");
  TextureRef c = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "grass5.tga", "");
  TextureRef d = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "Grass5.tga", "Texture\\");
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(b.index, 0);
  EXPECT_EQ(c.index, 1);
  EXPECT_EQ(d.index, 2);  // names compare byte for byte
  EXPECT_STREQ(a.name, "grass5.tga");
  // The folder takes part in the comparison but is not handed back in the reference's path.
  EXPECT_STREQ(a.path, "");
  EXPECT_EQ(textures->count, 3);
  EXPECT_TRUE(textures->entries[0].loaded);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceTest, CompressionSkipsAlphaFormatsAndFallsBackWhenRefused) {
  // Pretend the device offered DXT1: a TGA or DDS name keeps the file's format, anything else
  // asks for DXT1, and when that is refused the retry makes a 16-bit texture.
  textures->compressionAvailable = true;
  // Set by hand, so the test does not depend on what InitTextures found the device to support.
  textures->compressedFormat = D3DFMT_DXT1;
  std::vector<uint8_t> bmp = SmallBitmap();
  // All three loads pass the same BMP bytes, so the name's extension alone makes the difference.
  // The capital letters show that its case does not matter.
  TextureRef kept = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "leaf.TGA", "");
  TextureRef compressed = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "rock.jpg", "");
  EXPECT_EQ(LevelFormat(kept), D3DFMT_X8R8G8B8);
  D3DFORMAT format = LevelFormat(compressed);
  // Either DXT1 or the 16-bit format of the retry is fine here, depending on the device; only the
  // file's own format would be wrong.
  EXPECT_NE(format, D3DFMT_X8R8G8B8) << "the compressed format was not asked for";
  // Switching this off is enough to keep the file's format, although compressionAvailable is still
  // true.
  textures->compressionAllowed = false;
  TextureRef plain = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "sand.jpg", "");
  EXPECT_EQ(LevelFormat(plain), D3DFMT_X8R8G8B8);
}

TEST_F(DeviceTest, UnreadableTextureWarnsOnceAndBindsNothing) {
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  TextureRef ref = textures->LoadTexture(junk, sizeof(junk), "tree03.tga", "Texture\\");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Warning!|Texture tree03.tga not loaded. There why some objects will be white color.");
  // A failed load still takes a slot, with a null texture. That slot is what the second call
  // finds, so the user sees one warning per texture and not one per use.
  EXPECT_EQ(ref.index, 0);
  EXPECT_EQ(textures->entries[0].texture, nullptr);
  EXPECT_FALSE(textures->entries[0].loaded);
  // The same name again is not tried (nor reported) a second time.
  EXPECT_EQ(textures->LoadTexture(junk, sizeof(junk), "tree03.tga", "Texture\\").index, 0);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST(TextureMemory, ExhaustedVideoMemoryHasItsOwnWarning) {
  // A device with room for a few bytes of texture: both attempts run out of video memory.
  setenv("BRENNMOOR_D3D8_TEXTURE_MEMORY", "8", 1);
  // The limit is set before the device is created. This test therefore makes its own device, since
  // DeviceTest would already have one by the time the test body runs.
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p = {};
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 64;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  HRESULT created = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
  ASSERT_EQ(created, D3D_OK);
  std::vector<std::string> boxes;
  win32::SetMessageBoxObserver([&](HWND, const char* text, const char* caption, UINT) {
    boxes.push_back(std::string(caption) + "|" + text);
    return IDOK;
  });
  auto textures = std::make_unique<TextureManager>();
  textures->InitTextures(d3d, device, D3DFMT_X8R8G8B8, nullptr);
  std::vector<uint8_t> bmp = SmallBitmap();
  TextureRef ref = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "terrain1.jpg", "Texture\\");
  // The limit and the observer are removed before the ASSERT below, which would leave the function
  // on failure. A leftover limit could reach later tests, and the observer refers to the local
  // boxes.
  unsetenv("BRENNMOOR_D3D8_TEXTURE_MEMORY");
  win32::SetMessageBoxObserver({});
  EXPECT_EQ(ref.index, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Warning!|Not enought video memory to load terrain1.jpg. There why some objects will be white color.");
  textures->ReleaseTextures();
  EXPECT_EQ(device->Release(), 0u);
  d3d->Release();
}

TEST_F(DeviceTest, BindingFollowsTheIndexAndIgnoresWhatIsOutside) {
  std::vector<uint8_t> bmp = SmallBitmap();
  TextureRef ref = textures->LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "a.bmp", "");
  // GetTexture adds a reference, which is given back at once so that the device can still be
  // released fully. The pointer is then only good for comparing with null.
  auto bound = [&](DWORD stage) {
    IDirect3DBaseTexture8* texture = nullptr;
    device->GetTexture(stage, &texture);
    if (texture != nullptr) texture->Release();
    return texture;
  };
  textures->BindTexture(0, ref);
  EXPECT_NE(bound(0), nullptr);
  TextureRef outside = ref;
  // One past the last used slot, the smallest index that is out of range.
  outside.index = textures->count;
  textures->BindTexture(0, outside);  // nothing happens
  EXPECT_NE(bound(0), nullptr);
  textures->BindTexture(8, ref);  // no such stage
  // A default reference clears the stage, whereas an index past the end leaves the old binding in
  // place.
  textures->BindTexture(0, TextureRef{});
  EXPECT_EQ(bound(0), nullptr);

  textures->BindTexture(1, ref);
  // A bound texture is also held by the device, so the stage is cleared before the manager lets go
  // of its own reference.
  device->SetTexture(1, nullptr);
  textures->ReleaseTextures();
  // Releasing empties the slots but keeps the count, so older references still point at a slot,
  // and binding one sets no texture.
  EXPECT_EQ(textures->count, 1);
  EXPECT_EQ(textures->entries[0].texture, nullptr);
  textures->BindTexture(0, ref);
  EXPECT_EQ(bound(0), nullptr);
}

TEST_F(DeviceTest, NoDeviceMeansNoTexture) {
  TextureManager empty;
  std::vector<uint8_t> bmp = SmallBitmap();
  TextureRef ref = empty.LoadTexture(bmp.data(), static_cast<UINT>(bmp.size()), "a.bmp", "");
  // Without a device the load takes no slot, unlike a load that fails on bad data; the reference
  // keeps its name but has index -1.
  EXPECT_EQ(ref.index, -1);
  EXPECT_STREQ(ref.name, "a.bmp");
  EXPECT_EQ(empty.count, 0);
}

TEST_F(DeviceTest, HandlesAreAllocatedOnceAndRecreatedInPlace) {
  // -1 stands for "no buffer yet"; the pool writes the new handle back through the reference.
  int32_t first = -1, second = -1;
  ASSERT_EQ(pool->CreateVertexBuffer(first, kSceneVertexFvf, 10), D3D_OK);
  ASSERT_EQ(pool->CreateVertexBuffer(second, kSceneVertex2Fvf, 10), D3D_OK);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(pool->vertexBuffers[1].stride, 44u);

  IDirect3DVertexBuffer8* old = pool->vertexBuffers[0].buffer;
  // The extra reference keeps the old buffer readable after it is replaced. When it is given back
  // below, a count of 0 proves that the pool dropped its own.
  old->AddRef();
  ASSERT_EQ(pool->CreateVertexBuffer(first, kScreenVertexFvf, 4), D3D_OK);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(pool->vertexCount, 2);
  EXPECT_EQ(old->Release(), 0u) << "the replaced buffer was not released";
  // The stride follows the new layout: four floats of position, a 4-byte colour and two texture
  // floats make 28 bytes.
  EXPECT_EQ(pool->vertexBuffers[0].stride, 28u);

  int32_t stale = 57;  // not a live handle: a new one is allocated
  ASSERT_EQ(pool->CreateVertexBuffer(stale, kSceneVertexFvf, 3), D3D_OK);
  EXPECT_EQ(stale, 2);

  int32_t unknownLayout = -1;
  EXPECT_TRUE(FAILED(pool->CreateVertexBuffer(unknownLayout, 0x002, 3)));
  // After a failed creation the handle must not lead to a buffer, whatever value it holds. The two
  // lines below try the nearest values outside the valid range.
  EXPECT_EQ(pool->LockVertexBuffer(unknownLayout), nullptr);
  EXPECT_EQ(pool->LockVertexBuffer(-1), nullptr);
  EXPECT_EQ(pool->LockVertexBuffer(pool->vertexCount), nullptr);

  int32_t indices = -1;
  ASSERT_EQ(pool->CreateIndexBuffer(indices, 6), D3D_OK);
  // Index buffers are numbered apart from vertex buffers, so this one is 0 although three vertex
  // buffers exist.
  EXPECT_EQ(indices, 0);
  uint16_t* data = pool->LockIndexBuffer(indices);
  ASSERT_NE(data, nullptr);
  data[5] = 7;
  pool->UnlockIndexBuffer(indices);
  pool->BindIndexBuffer(indices);
  EXPECT_EQ(pool->currentIndexBuffer, 0);
}

TEST_F(DeviceTest, ScreenQuadCoversTheViewportInStripOrder) {
  int32_t quad = -1;
  ASSERT_EQ(pool->CreateVertexBuffer(quad, kScreenVertexFvf, 4), D3D_OK);
  auto* v = static_cast<ScreenVertex*>(pool->LockVertexBuffer(quad));
  ASSERT_NE(v, nullptr);
  // FillScreenQuad leaves z and rhw alone, so whoever creates the buffer has to write them once.
  // These values are looked for again below.
  for (int i = 0; i < 4; ++i) v[i] = {0, 0, 0.99f, 1.0f, 0, 0, 0};
  pool->UnlockVertexBuffer(quad);

  pool->FillScreenQuad(quad, 0, 0, 1, 1, 0xFF102030, 0.1f, 0.2f, 0.9f, 0.8f);
  // The earlier pointer ended with its unlock, so the buffer is locked again to read the result.
  v = static_cast<ScreenVertex*>(pool->LockVertexBuffer(quad));
  ASSERT_NE(v, nullptr);
  // The order is bottom left, top left, bottom right, top right, as a triangle strip needs. Pixel
  // sizes come from the 800 x 600 device made in SetUp, and the smaller v goes with the top edge.
  const float expected[4][4] = {{0, 600, 0.1f, 0.8f}, {0, 0, 0.1f, 0.2f}, {800, 600, 0.9f, 0.8f}, {800, 0, 0.9f, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
    EXPECT_EQ(v[i].colour, 0xFF102030u);
    EXPECT_FLOAT_EQ(v[i].z, 0.99f);  // kept as first written
    EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
  }
  pool->UnlockVertexBuffer(quad);

  // Position and size are fractions of the viewport: left is 0.5 * 800 = 400, right (0.5 + 0.25) *
  // 800 = 600, top 0.25 * 600 = 150 and bottom (0.25 + 0.5) * 600 = 450.
  pool->FillScreenQuad(quad, 0.5f, 0.25f, 0.25f, 0.5f, 0, 0, 0, 1, 1);
  v = static_cast<ScreenVertex*>(pool->LockVertexBuffer(quad));
  EXPECT_FLOAT_EQ(v[0].x, 400);
  EXPECT_FLOAT_EQ(v[0].y, 450);
  EXPECT_FLOAT_EQ(v[3].x, 600);
  EXPECT_FLOAT_EQ(v[3].y, 150);
  pool->UnlockVertexBuffer(quad);
}

// Each shader is paired with the vertex declaration it is created with, so a change to either has
// to keep the pair working. The test needs the real media archive and is skipped without it.
TEST_F(DeviceTest, TheSceneShadersAssembleWithTheirDeclarations) {
  MemoryArchive archive;
  LoadMediaResource(&archive, 453);
  if (archive.size == 0) GTEST_SKIP() << "the media archive has not been generated";
  struct Case {
    const char* path;
    const DWORD* declaration;
  } cases[] = {{"shaders\\River.vsh", DeclOneTex},
               {"shaders\\WaterFall.vsh", DeclTwoTex},
               {"shaders\\grass.vsh", DeclPosTex},
               {"shaders/BillBoard.vsh", DeclTwoTex}};
  for (const Case& c : cases) {
    DWORD shader = LoadVertexShader(device, archive, c.path, c.declaration);
    EXPECT_NE(shader, 0u) << c.path;
    // The handle belongs to the caller. 0 means that no shader was made, so there is nothing to
    // delete.
    if (shader != 0) device->DeleteVertexShader(shader);
  }
  // A missing source, and a file that is no shader, give no shader and no crash.
  EXPECT_EQ(LoadVertexShader(device, archive, "shaders\\Missing.vsh", DeclOneTex), 0u);
  EXPECT_EQ(LoadVertexShader(device, archive, "Data\\Cam_Tracks.evd", DeclOneTex), 0u);
}

}  // namespace
