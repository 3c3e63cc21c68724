// Reader of the scene's readable sources: lines of whitespace-separated words, "#" starts a
// comment. Numbers are parsed with checks; a bad line is reported with file and line number.
#pragma once
#include <string>
#include <vector>

struct SourceLine {
  int number = 0;
  std::vector<std::string> words;
};

struct SourceFile {
  std::string path;
  std::vector<SourceLine> lines;
  std::string error;  // first problem found while reading or parsing, empty if none

  bool Load(const std::string& filePath);
  // Parses words[index] of a line; on failure records an error naming the line and returns 0.
  float Float(const SourceLine& line, size_t index);
  int Int(const SourceLine& line, size_t index);
  // Value of a "key=value" word of the line, or fallback when the line has none.
  float Option(const SourceLine& line, const char* key, float fallback);
  bool Flag(const SourceLine& line, const char* word) const;
  void Fail(const SourceLine& line, const std::string& what);
};
