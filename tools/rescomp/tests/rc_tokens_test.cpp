// The tokenizer on white space and the token kinds it tells apart.
#include "rc_tokens.h"

#include <gtest/gtest.h>

namespace {

// Vertical tab and form feed once made the word scan stop without moving on, appending empty
// words until memory ran out.
TEST(Tokenize, EveryWhiteSpaceCharacterSeparatesTokens) {
  rc::TokenStream stream;
  std::string error;
  ASSERT_TRUE(rc::Tokenize("1\vData\f\"a b\"\r\n2 ,", &stream, &error)) << error;
  ASSERT_EQ(stream.tokens.size(), 5u);
  EXPECT_EQ(stream.tokens[1].text, "Data");
  EXPECT_EQ(stream.tokens[2].kind, rc::TokenKind::String);
  EXPECT_EQ(stream.tokens[2].text, "a b");
  EXPECT_EQ(stream.tokens[3].line, 2);
  EXPECT_EQ(stream.tokens[4].kind, rc::TokenKind::Punct);
}

}  // namespace
