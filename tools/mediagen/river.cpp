// River source parser and strip file encoder.
#include "river.h"

#include "bezier_path.h"
#include "byte_writer.h"

// The open flag decides which lines are legal: "p" and "end" count only inside a strip, and a
// second "strip" before "end" is reported as an unknown line.
bool LoadRiver(SourceFile& src, std::vector<RiverStrip>& strips) {
  RiverStrip current;
  std::vector<V3> way;
  std::vector<float> widths;
  bool open = false;
  for (const SourceLine& line : src.lines) {
    const std::string& key = line.words[0];
    if (key == "strip" && line.words.size() >= 2 && !open) {
      current = RiverStrip{};
      current.texture = line.words[1];
      current.textureLength = src.Option(line, "length", 10.0f);
      current.closed = src.Flag(line, "closed");
      way.clear();
      widths.clear();
      open = true;
    } else if (key == "p" && open && line.words.size() == 5) {
      way.push_back({src.Float(line, 1), src.Float(line, 2), src.Float(line, 3)});
      widths.push_back(src.Float(line, 4));
    } else if (key == "end" && open) {
      if (way.size() < 2) src.Fail(line, "a strip needs two waypoints");
      current.points = CatmullRomToBezier(way, current.closed);
      for (size_t i = 0; i < current.points.size(); ++i) {
        // Waypoint n sits at chain index 3n, so indices 3 and 6 give k = 1 and 2, while the
        // control points 4 and 5 also take 2. The modulo brings a k equal to the waypoint count
        // back to the first width, as for a closed strip.
        const size_t k = (i + 2) / 3;  // nearest waypoint of the chain
        current.widths.push_back(widths[k % widths.size()]);
      }
      strips.push_back(current);
      open = false;
    } else {
      src.Fail(line, "unknown line");
    }
  }
  // A strip is stored only at its "end", so one still open here would otherwise vanish silently.
  if (open) src.error = src.path + ": strip without end";
  return src.error.empty();
}

std::vector<uint8_t> EncodeRiver(const std::vector<RiverStrip>& strips) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(strips.size()));
  for (const RiverStrip& s : strips) {
    // The point count is written as 16 bits, which limits a strip to 65535 points. Each point
    // needs an entry in widths; LoadRiver pushes exactly one per point.
    w.U16(static_cast<uint32_t>(s.points.size()));
    w.U16(0);
    w.Str(s.texture);
    w.F32(s.textureLength);
    w.I32(s.closed ? 1 : 0);
    for (size_t i = 0; i < s.points.size(); ++i) {
      w.F32(s.points[i].x);
      w.F32(s.points[i].y);
      w.F32(s.points[i].z);
      w.F32(s.widths[i]);
    }
  }
  return w.bytes;
}
