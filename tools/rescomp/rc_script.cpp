// Parser of the resource script subset: #define of numeric ids, LANGUAGE, file resources of
// custom and standard types (BITMAP, ICON), and DIALOGEX templates. Windres reads the same text, so nothing here is
// an extension beyond the "// generated" comment, which windres ignores.
#include "rc_script.h"

#include <cctype>
#include <cstdlib>
#include <set>

#include "rc_dialog.h"
#include "rc_tokens.h"

namespace rc {
namespace {

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

struct Parser {
  std::vector<Token> tokens;
  std::set<int> generatedLines;
  std::map<std::string, uint64_t> defines;
  size_t pos = 0;
  std::string error;

  bool AtEnd() const { return pos >= tokens.size(); }
  const Token& Peek() const { return tokens[pos]; }
  int Line() const { return AtEnd() ? (tokens.empty() ? 1 : tokens.back().line) : Peek().line; }

  bool Fail(const std::string& message) {
    error = std::to_string(Line()) + ": " + message;
    return false;
  }

  bool Upper(const Token& token, const char* word) const {
    if (token.kind != TokenKind::Word) return false;
    std::string upper = token.text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == word;
  }

  // A number, or a name #defined as one.
  bool Number(const Token& token, uint64_t* value) const {
    if (token.kind != TokenKind::Word) return false;
    if (auto it = defines.find(token.text); it != defines.end()) {
      *value = it->second;
      return true;
    }
    return ParseNumber(token.text, value);
  }

  bool ParseResource(Resource* resource) {
    const Token name = tokens[pos++];
    if (AtEnd()) return Fail("resource without a type");
    const Token type = tokens[pos++];
    resource->line = name.line;

    uint64_t id = 0;
    if (name.kind == TokenKind::Word && Number(name, &id)) {
      if (id > 0xFFFF) return Fail("resource id above 65535");
      resource->nameId = id;
    } else {
      resource->name = name.text;
    }

    if (Upper(type, "BITMAP")) {
      resource->typeId = kBitmap;
    } else if (Upper(type, "ICON")) {
      // The whole .ico file, under the icon group type that LoadIcon looks up.
      resource->typeId = kGroupIcon;
    } else if (Upper(type, "DIALOGEX")) {
      resource->typeId = kDialog;
      std::string message;
      if (!ParseDialog(tokens, &pos, defines, &resource->binary, &message)) {
        error = message;
        return false;
      }
      return true;
    } else if (Upper(type, "DIALOG") || Upper(type, "MENU") ||
               Upper(type, "STRINGTABLE") || Upper(type, "ACCELERATORS") || Upper(type, "VERSIONINFO")) {
      return Fail("statement " + type.text + " is not supported");
    } else if (type.kind == TokenKind::Word && Number(type, &id)) {
      resource->typeId = id;
    } else if (type.kind == TokenKind::Word || type.kind == TokenKind::String) {
      resource->typeName = type.text;
    } else {
      return Fail("expected a resource type");
    }

    if (AtEnd() || (Peek().kind != TokenKind::String && Peek().kind != TokenKind::Word)) {
      return Fail("expected a file name");
    }
    const Token& file = tokens[pos++];
    resource->file = file.text;
    resource->generated = generatedLines.count(file.line) != 0;
    return true;
  }

  bool Run(Script* script) {
    while (!AtEnd()) {
      if (Upper(Peek(), "LANGUAGE")) {
        // LANGUAGE primary, secondary: only one language exists here.
        pos += 4;
        continue;
      }
      Resource resource;
      if (!ParseResource(&resource)) return false;
      for (const Resource& other : script->resources) {
        // Names match without regard to case at run time, so they must differ here likewise.
        if (other.typeId == resource.typeId && SameText(other.typeName, resource.typeName) &&
            other.nameId == resource.nameId && SameText(other.name, resource.name)) {
          pos--;
          return Fail("resource defined twice");
        }
      }
      script->resources.push_back(resource);
    }
    return true;
  }
};

}  // namespace

bool ParseScript(const std::string& text, Script* script, std::string* error) {
  Parser parser;
  TokenStream stream;
  if (!Tokenize(text, &stream, error)) return false;
  parser.tokens = std::move(stream.tokens);
  parser.generatedLines = std::move(stream.generatedLines);
  parser.defines = std::move(stream.defines);
  if (!parser.Run(script)) {
    *error = parser.error;
    return false;
  }
  return true;
}

}  // namespace rc
