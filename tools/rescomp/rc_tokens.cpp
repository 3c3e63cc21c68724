// Tokenizer of the resource script.
#include "rc_tokens.h"

#include <cctype>

namespace rc {

// Strips at most one L, then accumulates digits. On failure `value` is left as it was. A leading
// zero does not mean octal: "010" gives 10.
bool ParseNumber(const std::string& text, uint64_t* value) {
  std::string digits = text;
  if (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l')) digits.pop_back();
  if (digits.empty()) return false;
  int base = 10;
  size_t start = 0;
  // The size test demands a digit after the prefix, so a bare "0x" stays decimal and fails at the
  // x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    start = 2;
  }
  uint64_t result = 0;
  for (size_t i = start; i < digits.size(); ++i) {
    const int c = std::tolower(static_cast<unsigned char>(digits[i]));
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Testing after each digit keeps `result` within 32 bits, so the next multiplication by 10 or
    // 16 cannot overflow 64 bits. 4294967295 passes, 4294967296 fails.
    if (result > 0xFFFFFFFFull) return false;
  }
  *value = result;
  return true;
}

// Makes a single pass in which each branch consumes its text and moves `i` on. Defined names are
// only recorded, not substituted, so the parser looks them up later. On failure the stream keeps
// what was gathered so far.
bool Tokenize(const std::string& text, TokenStream* stream, std::string* error) {
  int line = 1;
  size_t i = 0;
  // Stays true across leading blanks and comments and is cleared by the first token, so a # later
  // in the line is ordinary word text.
  bool lineStart = true;
  auto fail = [&](const std::string& message) {
    *error = std::to_string(line) + ": " + message;
    return false;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    // All of C's white space, as the word scan below stops at it: vertical tab and form feed are
    // ordinary separators in resource scripts.
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t end = text.find('\n', i);
      std::string comment = text.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
      while (!comment.empty() && std::isspace(static_cast<unsigned char>(comment.back()))) comment.pop_back();
      while (!comment.empty() && std::isspace(static_cast<unsigned char>(comment.front()))) comment.erase(0, 1);
      // The parser compares this line with that of the file name token, so the mark counts only on
      // the same line. The whole trimmed comment must match.
      if (comment == "generated") stream->generatedLines.insert(line);
      // Stops on the newline rather than after it, so the main loop counts the line.
      i = end == std::string::npos ? text.size() : end;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return fail("unterminated comment");
      for (size_t k = i; k < end; ++k) line += text[k] == '\n';
      i = end + 2;
      continue;
    }
    if (c == '#' && lineStart) {
      const size_t end = text.find('\n', i);
      const std::string directive = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
      std::vector<std::string> words;
      size_t k = 1;
      while (k < directive.size()) {
        while (k < directive.size() && std::isspace(static_cast<unsigned char>(directive[k]))) ++k;
        size_t w = k;
        while (w < directive.size() && !std::isspace(static_cast<unsigned char>(directive[w]))) ++w;
        if (w > k) words.push_back(directive.substr(k, w - k));
        k = w;
      }
      // A define needs exactly three words; "#define X" ends in the error below. An include line
      // is accepted and skipped without reading the file it names.
      if (!words.empty() && words[0] == "define" && words.size() == 3) {
        uint64_t value = 0;
        const bool negative = words[2][0] == '-';
        if (!ParseNumber(negative ? words[2].substr(1) : words[2], &value)) return fail("#define needs a number");
        // Negative values wrap to 64 bits, so -1 is stored as 0xFFFFFFFFFFFFFFFF. A repeated
        // define replaces the earlier value.
        stream->defines[words[1]] = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : value;
      } else if (words.empty() || words[0] != "include") {
        return fail("unsupported preprocessor line");
      }
      i = end == std::string::npos ? text.size() : end;
      continue;
    }
    lineStart = false;
    if (c == '"') {
      std::string value;
      size_t k = i + 1;
      for (;; ++k) {
        if (k >= text.size() || text[k] == '\n') return fail("unterminated string");
        if (text[k] == '"') {
          // Two quotes inside a string stand for one, as in rc.
          if (k + 1 < text.size() && text[k + 1] == '"') {
            value += '"';
            ++k;
            continue;
          }
          break;
        }
        if (text[k] == '\\' && k + 1 < text.size()) {
          const char e = text[++k];
          // Only n and t have a special meaning; after a backslash, other characters stand for
          // themselves, including a quote.
          value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          continue;
        }
        value += text[k];
      }
      // The kind keeps a quoted "12" apart from the number 12, as the parser converts only words.
      stream->tokens.push_back({TokenKind::String, value, line});
      i = k + 1;
      continue;
    }
    if (c == ',' || c == '|' || c == '{' || c == '}' || c == '(' || c == ')' || c == '-' || c == '+') {
      stream->tokens.push_back({TokenKind::Punct, std::string(1, c), line});
      ++i;
      continue;
    }
    // The stop characters here must each have a branch above. Otherwise the scan would take
    // nothing and append empty words forever. Signs are absent from the set, so "a-b.bin" is one
    // word while "-5" becomes a sign and a word.
    size_t k = i;
    while (k < text.size() && !std::isspace(static_cast<unsigned char>(text[k])) &&
           std::string(",|{}()\"").find(text[k]) == std::string::npos) {
      ++k;
    }
    stream->tokens.push_back({TokenKind::Word, text.substr(i, k - i), line});
    i = k;
  }
  return true;
}

}  // namespace rc
