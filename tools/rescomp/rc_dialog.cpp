// DIALOGEX compiler: the header statements (STYLE, EXSTYLE, CAPTION, FONT), the control
// statements (CONTROL and the shorthands LTEXT, CTEXT, RTEXT, GROUPBOX, PUSHBUTTON,
// DEFPUSHBUTTON, AUTOCHECKBOX, AUTORADIOBUTTON, COMBOBOX) and the style names they use.
#include "rc_dialog.h"

#include <cctype>
#include <cstdint>

namespace rc {
namespace {

// Turns the tokens of one dialog into the bytes of a DLGTEMPLATEEX resource. ParseDialog makes a
// DialogParser for a single run, which starts at the caller's token position, gathers the header
// fields and a list of items, and emits bytes once the closing END is read, so a failed parse adds
// nothing to the output. The parsing methods advance the shared pos_ and return false on failure
// with the message in error_, which lets them be chained. Numbers and style names go through
// Expression, which looks names up here by exact spelling.
const std::map<std::string, uint32_t>& StyleNames() {
  // Some values are unions of others: WS_CAPTION is WS_BORDER | WS_DLGFRAME, and DS_SHELLFONT is
  // DS_SETFONT | DS_FIXEDSYS. Low values repeat between control classes, and nothing checks that a
  // name suits the control it is used on. Names worth 0 are listed so that scripts using them
  // still parse.
  static const std::map<std::string, uint32_t> names = {
      {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
      {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000}, {"WS_GROUP", 0x00020000},
      {"WS_TABSTOP", 0x00010000}, {"DS_SYSMODAL", 0x0002}, {"DS_3DLOOK", 0x0004}, {"DS_FIXEDSYS", 0x0008},
      {"DS_SETFONT", 0x0040}, {"DS_MODALFRAME", 0x0080}, {"DS_CENTER", 0x0800}, {"DS_SHELLFONT", 0x0048},
      {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
      {"BS_RADIOBUTTON", 4}, {"BS_GROUPBOX", 7}, {"BS_AUTORADIOBUTTON", 9}, {"SS_LEFT", 0}, {"SS_CENTER", 1},
      {"SS_RIGHT", 2}, {"SS_BITMAP", 0x0E}, {"SS_CENTERIMAGE", 0x0200}, {"SS_REALSIZEIMAGE", 0x0800},
      {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_SORT", 0x0100},
      {"TBS_HORZ", 0}, {"TBS_AUTOTICKS", 1}, {"TBS_BOTH", 8}, {"TBS_NOTICKS", 0x10},
      {"WS_EX_DLGMODALFRAME", 0x0001}, {"WS_EX_TOPMOST", 0x0008}, {"WS_EX_CLIENTEDGE", 0x0200},
      {"WS_EX_STATICEDGE", 0x20000},
  };
  return names;
}

// WS_CHILD | WS_VISIBLE, 0x50000000, is added to the style of each control, so scripts need not
// spell it out.
constexpr uint32_t kChildVisible = 0x40000000 | 0x10000000;
constexpr uint32_t kTabStop = 0x00010000;
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kSetFont = 0x0040;

// One control as parsed, held until Emit. A nonzero classAtom wins over className, and
// titleIsOrdinal chooses between titleOrdinal and title.
struct Item {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  uint16_t classAtom = 0;  // 0x80 Button, 0x81 Edit, 0x82 Static, 0x85 ComboBox; 0 = named
  std::string className;
  bool titleIsOrdinal = false;
  uint16_t titleOrdinal = 0;
  std::string title;
};

// Keeps references to the caller's tokens and defines, so both must outlive the parser. It works
// on its own copy of the position and writes that back through out_ at the end of Run.
class DialogParser {
 public:
  DialogParser(const std::vector<Token>& tokens, size_t* pos, const std::map<std::string, uint64_t>& defines)
      : tokens_(tokens), pos_(*pos), defines_(defines), out_(pos) {}

  bool Run(std::string* binary, std::string* error) {
    // The position is handed back on failure too, where it tells how far the parse came. On
    // success it is just past END or the closing brace.
    const bool ok = Parse();
    *out_ = pos_;
    if (!ok) {
      *error = error_;
      return false;
    }
    Emit(binary);
    return true;
  }

 private:
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // At the end of the input there is no current token, so the last token's line is reported, or 0
  // when there are no tokens at all.
  int Line() const { return AtEnd() ? (tokens_.empty() ? 0 : tokens_.back().line) : tokens_[pos_].line; }
  bool Fail(const std::string& message) {
    error_ = std::to_string(Line()) + ": " + message;
    return false;
  }

  // Keywords match in any letter case; word itself must be given in upper case. The cast to
  // unsigned char is needed because toupper is undefined for negative char values.
  bool IsWord(const char* word) const {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::Word) return false;
    std::string upper = tokens_[pos_].text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == word;
  }
  bool IsPunct(char c) const {
    return !AtEnd() && tokens_[pos_].kind == TokenKind::Punct && tokens_[pos_].text[0] == c;
  }
  bool Comma() {
    if (!IsPunct(',')) return Fail("expected ','");
    ++pos_;
    return true;
  }

  // term { "|" term }, where term is [-] number | name, or NOT term (clears its bits).
  bool Expression(int64_t* value) {
    // Terms apply from left to right, so NOT clears bits set by the terms before it: "WS_CAPTION |
    // NOT WS_BORDER" gives 0x00C00000 & ~0x00800000 = 0x00400000. *value is written on success
    // alone.
    int64_t result = 0;
    for (;;) {
      bool negate = false;
      bool clear = false;
      if (IsWord("NOT")) {
        clear = true;
        ++pos_;
      }
      if (IsPunct('-')) {
        negate = true;
        ++pos_;
      }
      if (AtEnd() || tokens_[pos_].kind != TokenKind::Word) return Fail("expected a number or a style name");
      const std::string& word = tokens_[pos_++].text;
      int64_t term = 0;
      uint64_t number = 0;
      // The order of the lookups matters: a script's own define hides a style name of the same
      // spelling, and a word is tried as a number last.
      if (auto d = defines_.find(word); d != defines_.end()) {
        term = static_cast<int64_t>(d->second);
      } else if (auto s = StyleNames().find(word); s != StyleNames().end()) {
        term = s->second;
      } else if (ParseNumber(word, &number)) {
        term = static_cast<int64_t>(number);
      } else {
        return Fail("unknown name " + word);
      }
      if (negate) term = -term;
      result = clear ? (result & ~term) : (result | term);
      if (!IsPunct('|')) break;
      ++pos_;
    }
    *value = result;
    return true;
  }

  bool Number16(int16_t* value) {
    int64_t v = 0;
    if (!Expression(&v)) return false;
    // Checked before narrowing, so 32768 is an error instead of wrapping to -32768. Negative
    // coordinates are allowed.
    if (v < -32768 || v > 32767) return Fail("coordinate out of range");
    *value = static_cast<int16_t>(v);
    return true;
  }

  bool Rect(Item* item) {
    return Number16(&item->x) && Comma() && Number16(&item->y) && Comma() && Number16(&item->cx) && Comma() &&
           Number16(&item->cy);
  }

  // A title is either a quoted string or a resource number, such as the bitmap of an SS_BITMAP
  // static. Anything that is not a string is read as an expression and kept as 16 bits.
  bool Text(Item* item) {
    if (!AtEnd() && tokens_[pos_].kind == TokenKind::String) {
      item->title = tokens_[pos_++].text;
      return true;
    }
    int64_t ordinal = 0;
    if (!Expression(&ordinal)) return false;
    item->titleIsOrdinal = true;
    item->titleOrdinal = static_cast<uint16_t>(ordinal);
    return true;
  }

  bool Id(Item* item) {
    int64_t id = 0;
    if (!Expression(&id)) return false;
    // Keeps 32 bits, so an id of -1 becomes 0xFFFFFFFF.
    item->id = static_cast<uint32_t>(id);
    return true;
  }

  // Optional ", style [, exstyle]" after a shorthand statement.
  bool OptionalStyles(Item* item, uint32_t defaultStyle) {
    // The script's style is added to the defaults and does not replace them: a PUSHBUTTON with no
    // style gets 0x50000000 | 0x00010000 = 0x50010000.
    item->style = kChildVisible | defaultStyle;
    if (!IsPunct(',')) return true;
    ++pos_;
    int64_t style = 0;
    if (!Expression(&style)) return false;
    item->style |= static_cast<uint32_t>(style);
    if (IsPunct(',')) {
      ++pos_;
      int64_t ex = 0;
      if (!Expression(&ex)) return false;
      item->exStyle = static_cast<uint32_t>(ex);
    }
    return true;
  }

  // Maps the predefined window classes, in any letter case, to their atoms. 0 stands for any other
  // class, which Emit then writes by name.
  static uint16_t AtomOf(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "button") return 0x80;
    if (lower == "edit") return 0x81;
    if (lower == "static") return 0x82;
    if (lower == "listbox") return 0x83;
    if (lower == "scrollbar") return 0x84;
    if (lower == "combobox") return 0x85;
    return 0;
  }

  // Reads one control. CONTROL has the order text, id, class, style, rectangle, while the
  // shorthands have text, id, rectangle and then optional styles, which is why the two are parsed
  // apart.
  bool Control(Item* item) {
    struct Shorthand {
      const char* word;
      uint16_t atom;
      uint32_t style;
      bool hasText;
    };
    // hasText is false for COMBOBOX, whose statement starts with the id; its title stays empty.
    static const Shorthand shorthands[] = {
        {"LTEXT", 0x82, 0 | kGroup, true},        {"CTEXT", 0x82, 1 | kGroup, true},
        {"RTEXT", 0x82, 2 | kGroup, true},        {"GROUPBOX", 0x80, 7, true},
        {"PUSHBUTTON", 0x80, 0 | kTabStop, true}, {"DEFPUSHBUTTON", 0x80, 1 | kTabStop, true},
        {"AUTOCHECKBOX", 0x80, 3 | kTabStop, true}, {"AUTORADIOBUTTON", 0x80, 9, true},
        {"COMBOBOX", 0x85, 1 | kTabStop, false},
    };
    if (IsWord("CONTROL")) {
      ++pos_;
      int64_t style = 0;
      if (!Text(item) || !Comma() || !Id(item) || !Comma()) return false;
      if (AtEnd() || tokens_[pos_].kind != TokenKind::String) return Fail("expected a control class");
      item->className = tokens_[pos_++].text;
      item->classAtom = AtomOf(item->className);
      if (!Comma() || !Expression(&style) || !Comma() || !Rect(item)) return false;
      item->style = kChildVisible | static_cast<uint32_t>(style);
      if (IsPunct(',')) {
        ++pos_;
        int64_t ex = 0;
        if (!Expression(&ex)) return false;
        item->exStyle = static_cast<uint32_t>(ex);
      }
      return true;
    }
    for (const Shorthand& s : shorthands) {
      if (!IsWord(s.word)) continue;
      ++pos_;
      item->classAtom = s.atom;
      if (s.hasText && (!Text(item) || !Comma())) return false;
      if (!Id(item) || !Comma() || !Rect(item)) return false;
      return OptionalStyles(item, s.style);
    }
    return Fail("unknown control statement");
  }

  // Reads the rectangle, then header statements in any order up to BEGIN, then controls up to END.
  // A repeated header statement overwrites the earlier one.
  bool Parse() {
    if (!Number16(&x_) || !Comma() || !Number16(&y_) || !Comma() || !Number16(&cx_) || !Comma() || !Number16(&cy_)) {
      return false;
    }
    for (;;) {
      if (AtEnd()) return Fail("dialog without BEGIN");
      if (IsWord("STYLE")) {
        ++pos_;
        int64_t style = 0;
        if (!Expression(&style)) return false;
        // Replaces the default popup style as a whole, so a script with STYLE must name each bit
        // it wants.
        style_ = static_cast<uint32_t>(style);
      } else if (IsWord("EXSTYLE")) {
        ++pos_;
        int64_t ex = 0;
        if (!Expression(&ex)) return false;
        exStyle_ = static_cast<uint32_t>(ex);
      } else if (IsWord("CAPTION")) {
        ++pos_;
        if (AtEnd() || tokens_[pos_].kind != TokenKind::String) return Fail("CAPTION needs a string");
        caption_ = tokens_[pos_++].text;
      } else if (IsWord("FONT")) {
        ++pos_;
        int64_t size = 0;
        if (!Expression(&size) || !Comma()) return false;
        if (AtEnd() || tokens_[pos_].kind != TokenKind::String) return Fail("FONT needs a face name");
        fontSize_ = static_cast<uint16_t>(size);
        fontFace_ = tokens_[pos_++].text;
        hasFont_ = true;
        // Weight, italic and charset are optional and read in that order; those left out stay 0.
        int64_t extra[3] = {};
        for (int64_t& e : extra) {
          if (!IsPunct(',')) break;
          ++pos_;
          if (!Expression(&e)) return false;
        }
        fontWeight_ = static_cast<uint16_t>(extra[0]);
        fontItalic_ = static_cast<uint8_t>(extra[1]);
        fontCharset_ = static_cast<uint8_t>(extra[2]);
      } else if (IsWord("BEGIN") || IsPunct('{')) {
        ++pos_;
        break;
      } else {
        return Fail("unexpected " + tokens_[pos_].text + " in a dialog header");
      }
    }
    while (!(IsWord("END") || IsPunct('}'))) {
      // IsWord and IsPunct are both false at the end of the tokens, so without this check a
      // missing END would be reported as an unknown control.
      if (AtEnd()) return Fail("dialog without END");
      Item item;
      if (!Control(&item)) return false;
      items_.push_back(item);
    }
    ++pos_;
    return true;
  }

  // ---- DLGTEMPLATEEX bytes ----
  static void Word(std::string* b, uint16_t v) {
    // Low byte first, the order resources use, whatever the host's byte order.
    b->push_back(static_cast<char>(v & 0xFF));
    b->push_back(static_cast<char>(v >> 8));
  }
  static void Dword(std::string* b, uint32_t v) {
    Word(b, static_cast<uint16_t>(v & 0xFFFF));
    Word(b, static_cast<uint16_t>(v >> 16));
  }
  // The script's 8-bit text as UTF-16: ASCII, and UTF-8 sequences of up to three bytes.
  static void WideString(std::string* b, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      uint16_t unit = c;
      // D1 82, for example, gives 0x11 << 6 | 0x02 = 0x0442. The length checks stop a sequence cut
      // off by the end of the text from being read past it; its bytes are then widened one by one.
      if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
        unit = static_cast<uint16_t>((c & 0x1F) << 6 | (text[i + 1] & 0x3F));
        i += 1;
      } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
        unit = static_cast<uint16_t>((c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F));
        i += 2;
      }
      Word(b, unit);
    }
    // The terminator is always written, so an empty string takes two bytes. Readers find the next
    // field by it.
    Word(b, 0);
  }

  void Emit(std::string* b) const {
    // The style bit tells a reader whether font fields follow the caption, so a FONT statement has
    // to set it.
    const uint32_t style = style_ | (hasFont_ ? kSetFont : 0);
    // Version 1 and the 0xFFFF signature mark the extended template and set it apart from the
    // older DLGTEMPLATE.
    Word(b, 1);
    Word(b, 0xFFFF);
    Dword(b, 0);  // help id
    Dword(b, exStyle_);
    Dword(b, style);
    Word(b, static_cast<uint16_t>(items_.size()));
    Word(b, static_cast<uint16_t>(x_));
    Word(b, static_cast<uint16_t>(y_));
    Word(b, static_cast<uint16_t>(cx_));
    Word(b, static_cast<uint16_t>(cy_));
    Word(b, 0);  // no menu
    Word(b, 0);  // the standard dialog class
    WideString(b, caption_);
    // Tests the bit and not hasFont_, so the fields also appear when STYLE names DS_SETFONT
    // without a FONT statement; they then hold the defaults, size 8 among them.
    if (style & kSetFont) {
      Word(b, fontSize_);
      Word(b, fontWeight_);
      b->push_back(static_cast<char>(fontItalic_));
      b->push_back(static_cast<char>(fontCharset_));
      WideString(b, fontFace_);
    }
    for (const Item& item : items_) {
      while (b->size() % 4 != 0) b->push_back(0);
      Dword(b, 0);
      Dword(b, item.exStyle);
      Dword(b, item.style);
      Word(b, static_cast<uint16_t>(item.x));
      Word(b, static_cast<uint16_t>(item.y));
      Word(b, static_cast<uint16_t>(item.cx));
      Word(b, static_cast<uint16_t>(item.cy));
      Dword(b, item.id);
      if (item.classAtom != 0) {
        // 0xFFFF says that an atom follows instead of a string; the title below uses the same mark
        // for a resource number.
        Word(b, 0xFFFF);
        Word(b, item.classAtom);
      } else {
        WideString(b, item.className);
      }
      if (item.titleIsOrdinal) {
        Word(b, 0xFFFF);
        Word(b, item.titleOrdinal);
      } else {
        WideString(b, item.title);
      }
      Word(b, 0);  // no creation data
    }
  }

  const std::vector<Token>& tokens_;
  size_t pos_;
  const std::map<std::string, uint64_t>& defines_;
  size_t* out_;
  std::string error_;
  int16_t x_ = 0, y_ = 0, cx_ = 0, cy_ = 0;
  // Holds when the script has no STYLE statement.
  uint32_t style_ = 0x80000000 | 0x00C00000 | 0x00080000;  // WS_POPUP | WS_CAPTION | WS_SYSMENU
  uint32_t exStyle_ = 0;
  std::string caption_;
  bool hasFont_ = false;
  uint16_t fontSize_ = 8, fontWeight_ = 0;
  uint8_t fontItalic_ = 0, fontCharset_ = 0;
  std::string fontFace_;
  std::vector<Item> items_;
};

}  // namespace

bool ParseDialog(const std::vector<Token>& tokens, size_t* pos, const std::map<std::string, uint64_t>& defines,
                 std::string* binary, std::string* error) {
  return DialogParser(tokens, pos, defines).Run(binary, error);
}

}  // namespace rc
