// Line and number parsing for the scene sources.
#include "text_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Splits a text file into numbered lines of words and reads checked numbers, options and flags
// from them. Callers load once, walk the lines and test the error text at the end, since a bad
// number returns 0 and lets parsing go on.
bool SourceFile::Load(const std::string& filePath) {
  path = filePath;
  std::ifstream in(filePath);
  if (!in) {
    error = "cannot read " + filePath;
    return false;
  }
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const size_t hash = text.find('#');
    // Cutting the comment first leaves a comment-only line without words, so it is dropped, yet it
    // still counts in the numbering.
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    SourceLine line;
    line.number = number;
    for (std::string w; words >> w;) line.words.push_back(w);
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return true;
}

void SourceFile::Fail(const SourceLine& line, const std::string& what) {
  // Only the first problem is kept, as later ones often follow from it.
  if (error.empty()) error = path + ":" + std::to_string(line.number) + ": " + what;
}

float SourceFile::Float(const SourceLine& line, size_t index) {
  if (index >= line.words.size()) {
    Fail(line, "missing number");
    return 0.0f;
  }
  const char* s = line.words[index].c_str();
  char* end = nullptr;
  // strtof sets errno on a range error but never clears it, so an old value would look like a
  // failure.
  errno = 0;
  const float v = std::strtof(s, &end);
  if (end == s || *end != '\0' || errno != 0) {
    Fail(line, "not a number: " + line.words[index]);
    return 0.0f;
  }
  return v;
}

int SourceFile::Int(const SourceLine& line, size_t index) {
  if (index >= line.words.size()) {
    Fail(line, "missing integer");
    return 0;
  }
  const char* s = line.words[index].c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  // Rejects text without digits, trailing characters as in "12x", and values beyond a million,
  // which also makes the cast to int lossless.
  if (end == s || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000) {
    Fail(line, "not an integer: " + line.words[index]);
    return 0;
  }
  return static_cast<int>(v);
}

float SourceFile::Option(const SourceLine& line, const char* key, float fallback) {
  const size_t n = std::strlen(key);
  for (const std::string& w : line.words) {
    // A key with nothing after "=" doesn't match, so "speed=" gives the fallback.
    if (w.size() > n + 1 && w.compare(0, n, key) == 0 && w[n] == '=') {
      SourceLine one{line.number, {w.substr(n + 1)}};
      return Float(one, 0);
    }
  }
  return fallback;
}

bool SourceFile::Flag(const SourceLine& line, const char* word) const {
  for (const std::string& w : line.words) {
    if (w == word) return true;
  }
  return false;
}
