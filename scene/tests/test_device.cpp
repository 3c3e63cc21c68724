// The recording device of the scene-object tests (see test_device.h).
#include "scene/tests/test_device.h"

#include <gtest/gtest.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"

RecordingDevice& TestDevice() {
  static RecordingDevice device;
  static bool given = [] {
    InitPool(&device, nullptr);
    TheTextureManager.device = &device;
    return true;
  }();
  (void)given;
  return device;
}

std::vector<BYTE>* PoolVertexBytes(int32_t handle) {
  TestDevice();
  if (handle < 0 || handle >= TheVertexBufferPool.vertexCount) return nullptr;
  const PooledVertexBuffer& entry = TheVertexBufferPool.vertexBuffers[handle];
  if (!entry.created) return nullptr;
  return &static_cast<MemoryVertexBuffer*>(entry.buffer)->bytes;
}

namespace {

// Every test of the program finds the device in place, as the scene finds the shell's.
class TestDeviceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TestDevice(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TestDeviceEnvironment);

}  // namespace
