// The compressor against the program's own decoder: round trips over a varied corpus, solid
// chains, the audio mode on PCM, and reproducible output.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "archive_reader.h"
#include "archive_writer.h"
#include "corpus.h"

namespace {

struct Item {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<Item> Corpus() {
  std::vector<uint8_t> nearWindow = Text(0x100000 - 3, 7);
  std::vector<uint8_t> beyondWindow = Text(0x180000, 8);
  // Repeat a chunk from just under one window back, so the far matches get used.
  beyondWindow.insert(beyondWindow.end(), beyondWindow.begin() + 1000, beyondWindow.begin() + 5000);
  return {
      {"empty.bin", {}},
      {"one.bin", {'x'}},
      {"text.txt", Text(20000, 1)},
      {"noise.bin", Noise(30000, 2)},
      {"zeros.bin", std::vector<uint8_t>(300000, 0)},
      {"pcm_mono.wav", Pcm16(40000, 1, 3)},
      {"pcm_stereo.wav", Pcm16(40000, 2, 4)},
      {"pcm_8bit.wav", Pcm8(50000, 15)},
      {"near_window.txt", nearWindow},
      {"beyond_window.txt", beyondWindow},
      {"mixed.bin", [] {
         std::vector<uint8_t> v = Text(70000, 5), n = Noise(70000, 6), p = Pcm16(40000, 2, 9);
         v.insert(v.end(), n.begin(), n.end());
         v.insert(v.end(), p.begin(), p.end());
         return v;
       }()},
  };
}

std::vector<ArchiveInput> Inputs(const std::vector<Item>& items) {
  std::vector<ArchiveInput> inputs = {{"folder", true, {}}};
  for (const Item& item : items) {
    inputs.push_back({std::string("folder\\") + item.name, false, item.data});
  }
  return inputs;
}

bool ExtractsAll(const std::vector<uint8_t>& archive, const std::vector<Item>& items) {
  bool ok = true;
  for (const Item& item : items) {
    MemoryArchive view = {archive.data(), uint32_t(archive.size()), 0};
    uint8_t* data = nullptr;
    uint32_t size = 0;
    const std::string name = std::string("folder/") + item.name;
    if (!ExtractArchiveFile(&data, &size, name.c_str(), &view, nullptr) || size != item.data.size() ||
        (size > 0 && memcmp(data, item.data.data(), size) != 0)) {
      ADD_FAILURE() << item.name;
      ok = false;
    }
    free(data);
  }
  return ok;
}

TEST(Rar20Pack, RoundTripsThroughTheDecoderAtEveryLevelSolidOrNot) {
  const std::vector<Item> items = Corpus();
  // The slow best level leaves the window-sized items to the others (and to the unar test).
  std::vector<Item> small;
  for (const Item& item : items) {
    if (item.data.size() < 0x80000) small.push_back(item);
  }
  for (int level : {0, 1, 3, 5}) {
    for (bool solid : {false, true}) {
      ArchiveOptions options;
      options.level = level;
      options.solid = solid;
      const std::vector<Item>& used = level == 5 ? small : items;
      EXPECT_TRUE(ExtractsAll(WriteArchive(Inputs(used), options), used))
          << "level " << level << " solid " << solid;
    }
  }
}

TEST(Rar20Pack, OutputIsReproducible) {
  const std::vector<Item> items = Corpus();
  ArchiveOptions options;
  options.solid = true;
  EXPECT_EQ(WriteArchive(Inputs(items), options), WriteArchive(Inputs(items), options));
}

// The audio channel count of a single-entry archive's first tables, 0 for LZ: the stream
// opens with the audio flag, the keep flag and, in audio mode, the channel count minus one.
uint32_t FirstBlockChannels(const std::vector<uint8_t>& data) {
  ArchiveOptions options;
  options.level = 5;
  const std::vector<uint8_t> archive = WriteArchive({{"a.wav", false, data}}, options);
  const size_t method = 7 + 13 + 25;
  const size_t stream = 7 + 13 + 32 + 5;
  if (archive.size() <= stream || archive[method] == 0x30 || (archive[stream] & 0x80) == 0) {
    return 0;
  }
  return ((archive[stream] >> 4) & 3) + 1;
}

TEST(Rar20Pack, AudioModeWinsOnPcmWithTheChannelsOfItsBytes) {
  EXPECT_EQ(FirstBlockChannels(Pcm8(60000, 10)), 1u);
  EXPECT_EQ(FirstBlockChannels(Pcm16(30000, 1, 11)), 2u);
  EXPECT_EQ(FirstBlockChannels(Pcm16(30000, 2, 12)), 4u);
  EXPECT_EQ(FirstBlockChannels(Text(60000, 13)), 0u);
  // And it pays: plain LZ leaves such noisy samples near 90 % of their size.
  const std::vector<uint8_t> pcm = Pcm16(100000, 2, 14);
  ArchiveOptions options;
  options.level = 5;
  EXPECT_LT(WriteArchive({{"a.wav", false, pcm}}, options).size(), pcm.size() * 6 / 10);
}

TEST(Rar20Pack, IncompressibleDataIsStoredOutsideSolidArchives) {
  ArchiveOptions options;
  const std::vector<uint8_t> noise = Noise(5000, 3);
  const std::vector<uint8_t> archive = WriteArchive({{"n.bin", false, noise}}, options);
  EXPECT_EQ(archive[7 + 13 + 25], 0x30);
  EXPECT_TRUE(ExtractsAll(WriteArchive({{"folder\\n.bin", false, noise}}, options), {{"n.bin", noise}}));
}

}  // namespace
