// DLGTEMPLATEEX reader: header, optional font block, then the DWORD-aligned items.
#include "win32_dialog_template.h"

namespace win32 {
namespace {

// Cursor over bytes it does not own. A read checks the remaining length before touching the data
// and then moves past what it took, so the order of the calls is the layout of the template. After
// a false return the position may be partway through a value, so parsing has to stop there.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool Word(WORD* value) {
    // Tested by addition because AlignDword may leave the position up to three bytes past the end,
    // where size_ - pos_ would wrap to a huge count.
    if (pos_ + 2 > size_) return false;
    *value = static_cast<WORD>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  // Low word first: the bytes 78 56 34 12 give 0x5678 and 0x1234, joined to 0x12345678.
  bool Dword(DWORD* value) {
    WORD low = 0, high = 0;
    if (!Word(&low) || !Word(&high)) return false;
    *value = static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16;
    return true;
  }
  bool Short(short* value) {
    WORD word = 0;
    if (!Word(&word)) return false;
    *value = static_cast<short>(word);
    return true;
  }
  bool Byte(BYTE* value) {
    if (pos_ >= size_) return false;
    *value = data_[pos_++];
    return true;
  }
  // A zero-terminated UTF-16 string, returned as UTF-8.
  bool String(std::string* text) {
    text->clear();
    for (;;) {
      WORD unit = 0;
      // Running out of data before the terminator is a failure, not a shorter string.
      if (!Word(&unit)) return false;
      if (unit == 0) return true;
      if (unit < 0x80) {
        *text += static_cast<char>(unit);
      } else if (unit < 0x800) {
        *text += static_cast<char>(0xC0 | unit >> 6);
        *text += static_cast<char>(0x80 | (unit & 0x3F));
      } else {
        *text += static_cast<char>(0xE0 | unit >> 12);
        *text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        *text += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
  }
  // sz_Or_Ord: 0 (none), 0xFFFF and an ordinal, or a string.
  bool StringOrOrdinal(std::string* text, int* ordinal) {
    *ordinal = -1;
    text->clear();
    if (pos_ + 2 > size_) return false;
    // Peeks without advancing: unless it is 0xFFFF, this word is the first unit of the string, and
    // String has to read it again. A 0 then comes back as an empty text with ordinal -1.
    const WORD first = static_cast<WORD>(data_[pos_] | data_[pos_ + 1] << 8);
    if (first == 0xFFFF) {
      pos_ += 2;
      WORD value = 0;
      if (!Word(&value)) return false;
      *ordinal = value;
      return true;
    }
    return String(text);
  }
  // Rounds up to a multiple of four counted from the start of the data, not from its address: 30
  // becomes 32, and 32 stays.
  void AlignDword() { pos_ = (pos_ + 3) & ~static_cast<size_t>(3); }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
};

// An ordinal outside the six predefined control classes gives an empty name, not a parse failure.
const char* ClassOfAtom(int atom) {
  switch (atom) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "";
  }
}

}  // namespace

// Fills a local template and moves it out at the end, so *result is unchanged when parsing fails.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate* result) {
  if (data == nullptr) return false;
  Reader r(data, size);
  WORD version = 0, signature = 0, count = 0;
  DWORD helpId = 0;
  if (!r.Word(&version) || !r.Word(&signature) || version != 1 || signature != 0xFFFF) return false;
  DialogTemplate t;
  if (!r.Dword(&helpId) || !r.Dword(&t.exStyle) || !r.Dword(&t.style) || !r.Word(&count) || !r.Short(&t.x) ||
      !r.Short(&t.y) || !r.Short(&t.cx) || !r.Short(&t.cy)) {
    return false;
  }
  // Read only to get past them; neither the menu nor the window class reaches the result.
  std::string menu, windowClass;
  int menuOrdinal = 0, classOrdinal = 0;
  if (!r.StringOrOrdinal(&menu, &menuOrdinal) || !r.StringOrOrdinal(&windowClass, &classOrdinal) ||
      !r.String(&t.title)) {
    return false;
  }
  // The font block exists only with this style bit. Reading it without the bit would consume the
  // first item's bytes.
  if (t.style & DS_SETFONT) {
    WORD points = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    if (!r.Word(&points) || !r.Word(&weight) || !r.Byte(&italic) || !r.Byte(&charset) || !r.String(&t.fontFace)) {
      return false;
    }
    t.fontPointSize = points;
  }
  for (WORD i = 0; i < count; ++i) {
    // The strings and creation data before an item can end at any offset, while its fixed fields
    // start on a DWORD boundary.
    r.AlignDword();
    DialogItemTemplate item;
    DWORD id = 0;
    WORD extra = 0;
    int classAtom = -1;
    if (!r.Dword(&helpId) || !r.Dword(&item.exStyle) || !r.Dword(&item.style) || !r.Short(&item.x) ||
        !r.Short(&item.y) || !r.Short(&item.cx) || !r.Short(&item.cy) || !r.Dword(&id) ||
        !r.StringOrOrdinal(&item.className, &classAtom) || !r.StringOrOrdinal(&item.text, &item.textOrdinal) ||
        !r.Word(&extra)) {
      return false;
    }
    item.id = static_cast<int>(id);
    // An ordinal leaves className empty, so the name is filled in here: 0x80 becomes "Button".
    if (classAtom >= 0) item.className = ClassOfAtom(classAtom);
    // Creation data is not used by any control here; skip it.
    for (WORD b = 0; b < extra; ++b) {
      BYTE skipped = 0;
      if (!r.Byte(&skipped)) return false;
    }
    t.items.push_back(item);
  }
  *result = std::move(t);
  return true;
}

}  // namespace win32
