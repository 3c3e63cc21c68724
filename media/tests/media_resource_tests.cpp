// LoadMediaResource over an embedded "MediaData" resource, and a missing one.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "archive_reader.h"
#include "media_resource.h"

namespace {

// Loads an archive from an embedded resource by number and extracts from it by name, then repeats
// this with a number that has no resource. LoadMediaResource fills the record that
// ExtractArchiveFile reads, and the caller frees each extracted buffer.
TEST(LoadMediaResource, MapsTheEmbeddedArchiveForExtraction) {
  MemoryArchive archive;
  LoadMediaResource(&archive, 452);
  ASSERT_NE(archive.data, nullptr);
  EXPECT_GT(archive.size, 100u);
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(ExtractArchiveFile(&data, &size, "Digits\\digit_0.JPG", &archive, "any"), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "digit zero image bytes");
  free(data);
  ASSERT_EQ(ExtractArchiveFile(&data, &size, "digits/land.eld", &archive, nullptr), 1);
  EXPECT_EQ(size, 640u);
  free(data);
}

TEST(LoadMediaResource, MissingResourceLeavesTheRecordZeroed) {
  // Filled with other values first, so the checks prove that all three fields are cleared.
  MemoryArchive archive = {reinterpret_cast<const uint8_t*>("x"), 1, 1};
  LoadMediaResource(&archive, 453);
  EXPECT_EQ(archive.data, nullptr);
  EXPECT_EQ(archive.size, 0u);
  EXPECT_EQ(archive.offset, 0u);
  uint8_t* data = nullptr;
  uint32_t size = 1;
  EXPECT_EQ(ExtractArchiveFile(&data, &size, "Digits\\digit_0.jpg", &archive, nullptr), 0);
}

}  // namespace
