// WAVE and Ogg Vorbis encoding for the generated sounds.
#include "sound_files.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace soundgen {
namespace {

// Low byte first whatever the host's byte order: 300 becomes 2C 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// The page only points into memory owned by the ogg stream, so its bytes are copied before the
// next call on that stream.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& pcm, int channels, int sampleRate) {
  uint32_t dataBytes = uint32_t(pcm.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 100 samples
  // give 200 data bytes, 236 here and a file of 244.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, uint16_t(channels));
  PutU32(out, uint32_t(sampleRate));
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  PutU32(out, uint32_t(sampleRate * channels * 2));
  PutU16(out, uint16_t(channels * 2));
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (int16_t s : pcm) PutU16(out, uint16_t(s));
  return out;
}

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int channels, int sampleRate,
                                  float quality) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) {
    // Nothing but info has been set up yet, so it is all there is to release.
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "Brennmoor");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x42524E4D);  // fixed serial: deterministic bytes

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Flushing pushes out the three header packets even if their page is not full, because Vorbis
  // audio must begin on a fresh page.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  const size_t frames = interleaved.size() / channels;
  const size_t chunk = 4096;
  size_t done = 0;
  bool finished = false;
  while (!finished) {
    // 10000 frames go in as 4096, 4096 and 1808; the next round has count 0 and signals the end.
    size_t count = frames - done < chunk ? frames - done : chunk;
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    } else {
      float** buffers = vorbis_analysis_buffer(&dsp, int(count));
      for (size_t i = 0; i < count; ++i) {
        // The encoder wants one buffer per channel, so the interleaved samples are split up here.
        for (int c = 0; c < channels; ++c) buffers[c][i] = interleaved[(done + i) * channels + c];
      }
      vorbis_analysis_wrote(&dsp, int(count));
      done += count;
    }
    // Drain each finished block before feeding more; one write may yield none or several.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
    // If the end-of-stream page did not come out above, write what is left and stop, or the loop
    // would keep running with count 0.
    if (count == 0 && !finished) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
      finished = true;
    }
  }
  // Released in reverse order of set-up; info goes last because the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so the file is closed even after a short write, and its result counts
  // because buffered bytes may reach the disk only then.
  return fclose(file) == 0 && ok;
}

}  // namespace soundgen
