// Tokens of the resource script: words (names and numbers), strings and punctuation, with the
// preprocessor lines the script uses (#define NAME number, #include) taken care of.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rc {

enum class TokenKind { Word, String, Punct };

struct Token {
  TokenKind kind;
  std::string text;  // strings without their quotes, escapes resolved
  int line;
};

struct TokenStream {
  std::vector<Token> tokens;
  std::set<int> generatedLines;  // lines carrying a "// generated" comment
  std::map<std::string, uint64_t> defines;
};

bool Tokenize(const std::string& text, TokenStream* stream, std::string* error);

// Decimal or 0x-hexadecimal, with an optional L suffix as resource scripts allow.
bool ParseNumber(const std::string& text, uint64_t* value);

}  // namespace rc
