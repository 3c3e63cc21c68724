// Resource lookup over a table compiled by rescomp from fixtures/test_resources.rc.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <windows.h>

namespace {

std::string ResourceText(LPCSTR name, LPCSTR type) {
  HRSRC found = FindResourceA(nullptr, name, type);
  if (found == nullptr) return "<none>";
  HGLOBAL loaded = LoadResource(nullptr, found);
  const auto* bytes = static_cast<const char*>(LockResource(loaded));
  return std::string(bytes, SizeofResource(nullptr, found));
}

TEST(Win32Resources, FindsCustomTypesWithoutRegardToCase) {
  struct Case {
    LPCSTR name;
    LPCSTR type;
  } cases[] = {
      {MAKEINTRESOURCEA(300), "CustomData"},
      {MAKEINTRESOURCEA(300), "CUSTOMDATA"},
      {MAKEINTRESOURCEA(300), "customdata"},
      {"#300", "CustomData"},
      {"greeting", "TextData"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResourceText(c.name, c.type), "hello, resources") << c.type;
  }
}

TEST(Win32Resources, DataEndsWithAnUncountedZeroByte) {
  HRSRC found = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300), "CustomData");
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(GetModuleHandleA(nullptr), found)));
  // strlen stops at the first zero, so it equals the resource size only when that zero sits
  // directly behind the counted bytes: 16 for "hello, resources".
  EXPECT_EQ(strlen(bytes), SizeofResource(nullptr, found));
}

TEST(Win32Resources, BitmapHoldsTheFileWithoutItsFileHeader) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(7), RT_BITMAP);
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  // A 40-byte info header plus 8 more bytes; the 14-byte file header of a .bmp would make it 62.
  ASSERT_EQ(SizeofResource(nullptr, found), 40u + 8u);
  DWORD headerSize = 0;
  // Copied instead of read through a DWORD pointer, since the resource bytes carry no alignment
  // promise.
  memcpy(&headerSize, bytes, 4);
  EXPECT_EQ(headerSize, 40u);  // BITMAPINFOHEADER comes first
}

TEST(Win32Resources, MissingResourcesAreNotFound) {
  struct Case {
    HMODULE module;
    LPCSTR name;
    LPCSTR type;
  } cases[] = {
      {nullptr, MAKEINTRESOURCEA(301), "CustomData"},  // generated file not made yet
      {nullptr, MAKEINTRESOURCEA(302), "CustomData"},  // no such id
      {nullptr, MAKEINTRESOURCEA(300), "MediaData"},   // id under another type
      {nullptr, MAKEINTRESOURCEA(300), RT_BITMAP},
      {nullptr, "#3x0", "CustomData"},
      {nullptr, "GREETINGS", "TextData"},
      {reinterpret_cast<HMODULE>(0x1234), MAKEINTRESOURCEA(300), "CustomData"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindResourceA(c.module, c.name, c.type), nullptr);
  }
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

}  // namespace
