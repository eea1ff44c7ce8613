// Text content: the escape parser, packed entries that grow and shrink, the
// line layout, range resolution and the operations on character ranges.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "PCShell/PClocalsettings.h"

namespace {

// Sizes are fractions of the screen: at 640 by 480 this default gives a character 32 pixels wide
// and 24 high.
constexpr float kDefaultSize = 0.05f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Texts written onto a mesh are parsed into a buffer of this many characters.
constexpr int32_t kMeshTextRoom = 512;

// These three unpack fields that share ul_Word with the character code. Mark is four bits wide, so
// marks run from 0 to 15.
uint32_t Mark(const TextChar& c) { return (c.ul_Word >> TXO_C_Char_MarkShift) & 0xFu; }
uint32_t FontOf(const TextChar& c) { return (c.ul_Word >> TXO_C_Char_FontShift) & 0xFFu; }
uint8_t FlagByte(const TextChar& c) { return static_cast<uint8_t>(c.ul_Word >> TXO_C_Char_FlagShift); }
// Places and sizes come from texts and files: values no 32-bit integer holds
// (and not-numbers) saturate rather than convert undefined.
int16_t Trunc16(float f) {
    // A not-a-number fails both comparisons below and would reach the cast, so it is caught first
    // and becomes 0. Ordinary values lose their fraction toward zero: 31.9 gives 31.
    if (f != f) return 0;
    if (f >= 2147483648.0f) return INT16_MAX;
    if (f < -2147483648.0f) return INT16_MIN;
    return static_cast<int16_t>(static_cast<int32_t>(f));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The -1 for any other byte is what ends the digit loop in HexArg.
int32_t HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escape parser. With a null destination it only counts.
class Parser {
public:
    // Without a text object the screen counts as 640 by 480. Screen and character size affect the
    // stored places and sizes, not how many characters are produced.
    Parser(const TextObject2D* t, TextChar* dst, int32_t n, float width, float height, uint32_t color)
        : dst_(dst), n_(n), width_(width), height_(height), color_(color),
          sw_(t ? t->uw_ScreenWidth : 640), sh_(t ? t->uw_ScreenHeight : 480) {}

    // Returns how many characters were produced. A blank line still pending when the text ends is
    // not written: "a" followed by two line feeds gives one character, with its line end set.
    int32_t Run(const char* src) {
        if (!src) return 0;
        p_ = src;
        while (*p_ && !full_) {
            // Write clears pending_, so the flag is put back on every pass once an x escape has
            // been met. It stays in force for the rest of the text.
            if (explicit_x_) pending_ |= static_cast<uint32_t>(TXO_C_Flag_ExplicitX) << TXO_C_Char_FlagShift;
            const char c = *p_;
            if (c == '\\') {
                Escape();
            } else if (c == '\r') {
                ++p_;
            } else if (c == '\n') {
                ++p_;
                // While a blank is pending, further line feeds add nothing: "a", three line feeds
                // and "b" give three characters, namely a, one blank line and b.
                if (!blank_pending_) Break(false);
            } else {
                // The blank line belongs before this character, so it has to be written first.
                FlushBlank();
                Write(static_cast<uint8_t>(c));
                ++p_;
            }
        }
        return written_;
    }

private:
    // Every character passes through here, whether read from the text or made by an escape. It
    // uses up pending_, so marks and flags gathered before it land on this one character, while
    // font, color, place and size stay in force.
    void Write(uint8_t code) {
        if (written_ >= n_) {
            // Set when a character finds no room, not when the last place is filled. Run and
            // WriteString stop on it, so at most n_ characters are stored.
            full_ = true;
            return;
        }
        const uint32_t word = code | pending_ | (static_cast<uint32_t>(font_ & 0xFF) << TXO_C_Char_FontShift);
        if (dst_) {
            TextChar& ch = dst_[written_];
            ch.ul_Word = word;
            // The place does not advance from one character to the next: all get the current x and
            // y, and TXO_Layout spreads them out afterwards.
            ch.w_X = Trunc16(sw_ * x_);
            ch.w_Y = Trunc16(sh_ * y_);
            ch.w_W = Trunc16(sw_ * width_);
            ch.w_H = Trunc16(sh_ * height_);
            ch.ul_Color = color_;
        }
        // Break looks at this copy instead of the destination, which is null while counting. That
        // makes the counting pass take the same branches as the writing pass, so both give the
        // same number.
        last_word_ = word;
        has_last_ = true;
        ++written_;
        pending_ = 0;
    }

    // A line break ends the last character's line; at the start or right
    // after another break it makes an empty line of one space. A line feed
    // only makes that space pending; the escape writes it at once.
    void Break(bool now) {
        // The line end goes onto a character already written, so a normal break costs no extra
        // character.
        if (has_last_ && !(last_word_ & TXO_C_Char_LineEnd)) {
            last_word_ |= TXO_C_Char_LineEnd;
            if (dst_) dst_[written_ - 1].ul_Word |= TXO_C_Char_LineEnd;
            return;
        }
        if (now) {
            pending_ |= TXO_C_Char_LineEnd;
            Write(' ');
        } else {
            blank_pending_ = true;
        }
    }

    // The blank takes whatever is pending, so a mark or hanging flag set just before it lands on
    // the blank and not on the character that follows.
    void FlushBlank() {
        if (!blank_pending_) return;
        blank_pending_ = false;
        pending_ |= TXO_C_Char_LineEnd;
        Write(' ');
    }

    // Inserted strings are copied byte by byte: a backslash or a line feed inside them becomes a
    // character and is not interpreted.
    void WriteString(const char* s) {
        for (; s && *s && !full_; ++s) Write(static_cast<uint8_t>(*s));
    }

    // The argument runs to the next backslash (consumed) or the text's end.
    const char* ArgumentEnd() {
        const char* a = p_;
        while (*p_ && *p_ != '\\') ++p_;
        // Marks the end of the argument before the closing backslash is skipped. Without a closing
        // backslash the argument takes the rest of the text, so an unclosed font escape such as
        // \P2 before " abc" drops those letters.
        const char* e = p_;
        if (*p_ == '\\') ++p_;
        (void)a;
        return e;
    }
    // Reads leading digits and takes no sign, so "-5" gives 0. Whatever follows the digits is
    // skipped, since ArgumentEnd has already moved p_ past the whole argument.
    int32_t IntArg() {
        const char* a = p_;
        const char* e = ArgumentEnd();
        int32_t v = 0;
        // Digits past the largest value keep it (a text's number never wraps).
        for (; a < e && IsDigit(*a); ++a) v = v > (INT32_MAX - (*a - '0')) / 10 ? INT32_MAX : v * 10 + (*a - '0');
        return v;
    }
    // Accepts digits with an optional fraction, but no sign or exponent. For "0.25" the whole part
    // gives 0, then 2 * 0.1 and 5 * 0.01 add up to 0.25.
    float RealArg() {
        const char* a = p_;
        const char* e = ArgumentEnd();
        float v = 0.0f;
        for (; a < e && IsDigit(*a); ++a) v = v * 10.0f + static_cast<float>(*a - '0');
        if (a < e && *a == '.') {
            float scale = 0.1f;
            for (++a; a < e && IsDigit(*a); ++a, scale *= 0.1f) v += scale * static_cast<float>(*a - '0');
        }
        return v;
    }
    // Each digit pushes the earlier ones up by four bits, so of more than eight digits the last
    // eight remain.
    uint32_t HexArg() {
        const char* a = p_;
        const char* e = ArgumentEnd();
        uint32_t v = 0;
        for (; a < e && HexDigit(*a) >= 0; ++a) v = (v << 4) | static_cast<uint32_t>(HexDigit(*a));
        return v;
    }

    void Escape() {
        ++p_;  // the backslash
        const char letter = *p_;
        // A lone backslash at the end of the text produces nothing. p_ stays on the terminator,
        // which ends the loop in Run.
        if (!letter) return;
        switch (letter) {
            case 'n':
                ++p_;
                // A blank owed by earlier line feeds is written first. It carries a line end, so
                // Break then adds a further empty line for this escape.
                FlushBlank();
                Break(true);
                return;
            case '-':
                ++p_;
                pending_ |= static_cast<uint32_t>(TXO_C_Flag_Hanging) << TXO_C_Char_FlagShift;
                return;
            case 'm':
                ++p_;
                // A later mark replaces one still pending, and the low four bits count: 17 becomes
                // 1. The mark goes to the next character written, and range selectors and page
                // breaks search for it.
                pending_ = (pending_ & ~(0xFu << TXO_C_Char_MarkShift)) |
                           ((static_cast<uint32_t>(IntArg()) & 0xFu) << TXO_C_Char_MarkShift);
                return;
            // The font holds until the next such escape. Write keeps its low eight bits.
            case 'P': ++p_; font_ = IntArg(); return;
            case 'c': ++p_; color_ = HexArg(); return;
            case 'a': {
                ++p_;
                const int32_t code = IntArg();
                FlushBlank();
                Write(static_cast<uint8_t>(code));
                return;
            }
            case 'x':
                ++p_;
                // A fraction of the screen width: 0.5 on a 640 wide screen puts the character at
                // 320.
                x_ = RealArg();
                explicit_x_ = true;
                pending_ |= static_cast<uint32_t>(TXO_C_Flag_ExplicitX) << TXO_C_Char_FlagShift;
                return;
            case 'y': ++p_; y_ = RealArg(); return;
            case 'w': ++p_; width_ = RealArg(); return;
            case 'h': ++p_; height_ = RealArg(); return;
            case 'd': {
                ++p_;
                const char digit = *p_;
                if (!digit) return;
                ++p_;
                const char* s = nullptr;
                // Digit 2 inserts the key text for 'M' in place of a global string. Digits 8 and
                // 9, and other bytes, leave s null and insert nothing.
                if (digit == '2') s = PC_GetActionKeyText('M');
                else if (digit >= '0' && digit <= '7') s = TXO_GetGlobalString(digit - '0');
                if (!s) return;
                FlushBlank();
                WriteString(s);
                if (*p_) ++p_;  // the byte after the escape is swallowed
                return;
            }
            case 'p': {
                ++p_;
                // One digit (unused) and one more byte, then the button letter.
                for (int i = 0; i < 2 && *p_; ++i) ++p_;
                const char button = *p_;
                // This test also protects the search below: strchr finds the terminator when asked
                // for a zero byte, so the end of the text would pass for a known button.
                if (!button) return;
                ++p_;
                static const char kButtons[] = "ABCDLRlr";
                // An unknown letter gives one space, and so does a button without text, so the
                // escape still takes up a place in the line.
                const char* s = std::strchr(kButtons, button) ? PC_GetActionKeyText(button) : " ";
                FlushBlank();
                WriteString(s ? s : " ");
                return;
            }
            // Writes one character of code 0xF7, then skips as many bytes as the low two bits of
            // the selecting byte have ones: none for '0', one for '1' or '2', two for '3'.
            case 'u': {
                ++p_;
                const uint8_t c = static_cast<uint8_t>(*p_);
                if (!c) return;
                ++p_;
                FlushBlank();
                Write(0xF7);
                for (int skip = (c & 1) + ((c >> 1) & 1); skip > 0 && *p_; --skip) ++p_;
                return;
            }
            // The backslash is dropped and p_ stays on the letter, so \q gives "q". After a double
            // backslash the second one is read as the start of a new escape, so it does not
            // produce a backslash.
            default:
                // The letter is read again as an ordinary byte.
                return;
        }
    }

    // Null while counting. Each store through it is guarded, and the other parser state is kept up
    // either way.
    TextChar* dst_;
    int32_t n_;
    float width_, height_;
    uint32_t color_;
    float sw_, sh_;
    const char* p_ = nullptr;
    int32_t font_ = 0;
    float x_ = 0.0f, y_ = 0.0f;
    bool explicit_x_ = false;
    // Mark, line end and flag bits, already shifted into place, for the next character written.
    uint32_t pending_ = 0;
    // Owed by a line feed that found no open line to end. The next character or inserting escape
    // settles it through FlushBlank.
    bool blank_pending_ = false;
    bool has_last_ = false;
    uint32_t last_word_ = 0;
    int32_t written_ = 0;
    bool full_ = false;
};

// All entries share one character array. An entry is a window of uw_Count characters starting at
// uw_First, so an index past that window reaches into the next entry.
TextChar* Chars(TextObject2D* t, const TextEntry* e) { return t->dst_Char + e->uw_First; }

// The text behind every script-facing content operation; fonts come from the
// caller's material.
TextObject2D* Prepare(OBJ_tdst_GameObject* o, int32_t index, TextEntry** entry) {
    TextObject2D* t = TXO_GetFromObject(o);
    *entry = TXO_GetEntry(t, index);
    if (!*entry) return nullptr;
    // This comes before the caller's work because TXO_SetCharsSize and TXO_Layout look up font
    // descriptors through the text.
    TXO_UseMaterialOf(t, o);
    return t;
}

// A resolved range lies inside its entry: start runs from 0 to the count, length is not negative,
// and both are 0 when the entry is missing.
struct Range {
    int32_t start, length;
};
Range Resolve(const TextObject2D* t, int32_t index, int32_t start, int32_t length) {
    // The start has to be resolved first, because the length is measured from the resolved
    // position and not from the selector.
    const int32_t s = TXO_ResolveRangeStart(t, index, start);
    return {s, TXO_ResolveRangeLength(t, index, s, length)};
}

}  // namespace

// ------------------------------------------------------------------ ranges

int32_t TXO_ResolveRangeStart(const TextObject2D* t, int32_t index, int32_t start) {
    const TextEntry* e = TXO_GetEntry(const_cast<TextObject2D*>(t), index);
    if (!e) return 0;
    const int32_t count = e->uw_Count;
    // The count doubles as "no such position": it reads as an empty range, and TXO_SetEntryTextAt
    // takes it as the end to append to.
    int32_t s = count;
    if (start >= 0 && start < count) {
        s = start;
    } else if (start == -2) {
        s = e->w_ShownStart;
    } else if (start <= -10) {
        // Selectors from -10 down name a mark: -10 is mark 0, -13 is mark 3, -25 is mark 15, and
        // -26 wraps round to mark 0. The 64-bit step is there because negating the smallest 32-bit
        // value would overflow.
        const uint32_t mark = static_cast<uint32_t>((-static_cast<int64_t>(start) - 10) % 16);
        const TextChar* c = t->dst_Char + e->uw_First;
        for (int32_t i = 0; i < count; ++i) {
            if (Mark(c[i]) == mark) {
                // The range starts behind the marked character, while a length selector ends in
                // front of one. Start -13 with length -14 therefore selects what stands between
                // the first mark 3 and the first mark 4.
                s = i + 1;
                break;
            }
        }
    }
    return s >= 0 && s < count ? s : count;
}

// Turns a length or a selector into a real length from an already resolved start. Zero, -1 and
// lengths that run past the end fall through to the rest of the entry: start 3 and length 20 in 10
// characters give 7.
int32_t TXO_ResolveRangeLength(const TextObject2D* t, int32_t index, int32_t start, int32_t length) {
    const TextEntry* e = TXO_GetEntry(const_cast<TextObject2D*>(t), index);
    if (!e) return 0;
    const int32_t count = e->uw_Count;
    if (start < 0 || start > count) return 0;
    if (length > 0 && start + length <= count) return length;
    if (length == -2) {
        // The selection's end is kept, not its length: with 6 characters shown from 4 and a start
        // of 7, the result is 3.
        const int32_t l = e->w_ShownStart + e->w_ShownCount - start;
        if (l > 0 && start + l <= count) return l;
    } else if (length <= -10) {
        const uint32_t mark = static_cast<uint32_t>((-static_cast<int64_t>(length) - 10) % 16);
        const TextChar* c = t->dst_Char + e->uw_First;
        for (int32_t i = 0; i < count; ++i) {
            if (Mark(c[i]) != mark) continue;
            // The first character with the mark decides. If it stands before the start, the range
            // runs to the end of the entry, even when the same mark occurs again later.
            if (i >= start) return i - start;
            break;
        }
    }
    return count - start;
}

// ------------------------------------------------------------------ parse and count

int32_t TXO_CountTextChars(const char* text) {
    // The limit is the largest integer, so the count reflects the whole text. Callers use it to
    // size an entry before parsing into it.
    Parser p(nullptr, nullptr, INT_MAX, kDefaultSize, kDefaultSize, kWhite);
    return p.Run(text);
}

int32_t TXO_ParseText(TextObject2D* t, TextChar* dst, const char* src, int32_t n, float width, float height,
                      uint32_t color) {
    if (n <= 0) return 0;
    Parser p(t, dst, n, width, height, color);
    return p.Run(src);
}

// ------------------------------------------------------------------ entries

void TXO_ResizeEntry(TextObject2D* t, int32_t index, int32_t count) {
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e || count < 0) return;
    const int32_t cap = static_cast<int32_t>(t->ul_NbChars);
    // An entry may grow to the end of the shared array, at the expense of the entries behind it.
    // With 100 places and a first character at 90, a request for 20 gives 10.
    count = std::min(count, cap - e->uw_First);
    if (count < 0) count = 0;
    const int32_t old_count = e->uw_Count;
    if (count == old_count) return;
    const int32_t old_end = e->uw_First + old_count;
    const int32_t new_end = e->uw_First + count;
    // Finds the end of the characters in use behind this entry. Empty entries are passed over,
    // because their uw_First may simply point at the end of the array.
    int32_t used_end = old_end;
    for (int32_t i = index + 1; i < t->uc_NbEntries; ++i) {
        const TextEntry& n = t->dst_Entry[i];
        if (n.uw_Count) used_end = std::max<int32_t>(used_end, n.uw_First + n.uw_Count);
    }
    // Characters pushed past the end are dropped. With 100 places, an entry growing from 40 to 60
    // and the next one filling 40 to 90, 50 characters should move but 40 fit, and the loop below
    // cuts that entry to 40.
    const int32_t tail = std::min(used_end - old_end, cap - new_end);
    if (tail > 0) std::memmove(t->dst_Char + new_end, t->dst_Char + old_end, sizeof(TextChar) * tail);
    // Clearing comes after the move, because until then the new places hold the following entries'
    // characters.
    if (count > old_count) std::memset(t->dst_Char + old_end, 0, sizeof(TextChar) * (count - old_count));
    e->uw_Count = static_cast<uint16_t>(count);
    // The shown count now covers the new size, which discards an earlier selection's length. The
    // shown start is left for the caller to reset.
    e->w_ShownCount = static_cast<int16_t>(count);
    int32_t end = new_end;
    bool cut = false;
    for (int32_t i = index + 1; i < t->uc_NbEntries; ++i) {
        TextEntry& n = t->dst_Entry[i];
        // Once one entry has been cut the array is full, so the ones behind it become empty at its
        // end.
        if (cut) {
            n.uw_First = static_cast<uint16_t>(cap);
            n.uw_Count = 0;
            continue;
        }
        // Restores the packing: each entry starts where the one before it ends, empty ones
        // included.
        n.uw_First = static_cast<uint16_t>(end);
        if (end + n.uw_Count > cap) {
            n.uw_Count = static_cast<uint16_t>(cap - end);
            cut = true;
        }
        end += n.uw_Count;
    }
}

// Places characters from start on, or length of them, in pixels. The first character's own x and y
// become the left margin and the top line, so callers set that place beforehand. A length of 0
// runs to the end, and an empty entry returns at once.
void TXO_Layout(TextObject2D* t, int32_t index, int32_t start, int32_t length) {
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e || start < 0 || start >= e->uw_Count) return;
    const int32_t end = length > 0 ? std::min<int32_t>(start + length, e->uw_Count) : e->uw_Count;
    TextChar* c = Chars(t, e);
    const bool check = (e->uw_Flags & TXO_C_Entry_FontCheck) != 0;
    const int32_t margin = c[start].w_X;
    int32_t top = c[start].w_Y, bottom = top, pen = margin;
    bool explicit_met = false;
    const int32_t wrap = e->f_Wrap > 0.0f ? Trunc16(e->f_Wrap * t->uw_ScreenWidth) : 0;
    for (int32_t i = start; i < end; ++i) {
        TextChar& ch = c[i];
        // With the font check on, a character whose font has no descriptor keeps its place and
        // takes no room in the line.
        if (check && !TXO_GetFontDesc(t, static_cast<int32_t>(FontOf(ch)))) continue;
        const uint8_t flags = FlagByte(ch);
        // Hanging characters stand left of the margin with a gap of 4 and do not move the pen:
        // margin 100 and width 32 give x 68 - 4 = 64.
        if (flags & TXO_C_Flag_Hanging) {
            ch.w_Y = static_cast<int16_t>(top);
            ch.w_X = static_cast<int16_t>(margin - ch.w_W - 4);
            continue;
        }
        if ((flags & TXO_C_Flag_ExplicitX) && !check) {
            // The parser gives each of these characters the same x, so the first one keeps it and
            // later ones follow at the pen: 320, then 352 for a width of 32. Their y is left
            // alone.
            if (explicit_met) ch.w_X = static_cast<int16_t>(pen);
            explicit_met = true;
            pen = ch.w_X + ch.w_W;
            continue;
        }
        // Lines wrap at any character, not at words. With margin 20 and a wrap of 320, a 32 wide
        // character still fits at 308 and wraps at 309. One standing at the margin is placed there
        // however wide it is.
        if (wrap > 0 && pen != margin && pen + ch.w_W > margin + wrap) {
            pen = margin;
            top = bottom;
        }
        ch.w_X = static_cast<int16_t>(pen);
        ch.w_Y = static_cast<int16_t>(top);
        pen += ch.w_W;
        // The next line starts below the tallest character so far, so mixed sizes do not overlap.
        bottom = std::max(bottom, top + ch.w_H);
        if (ch.ul_Word & TXO_C_Char_LineEnd) {
            pen = margin;
            top = bottom;
        }
    }
}

// Replaces the whole text of an entry. A null text leaves it unchanged, while an empty one empties
// it.
void TXO_SetEntryText(OBJ_tdst_GameObject* o, int32_t index, const char* text) {
    TextEntry* e;
    TextObject2D* t = Prepare(o, index, &e);
    if (!t || !text) return;
    TXO_ResizeEntry(t, index, TXO_CountTextChars(text));
    // The limit is the entry's count after the resize, not the count asked for: the resize may
    // have granted less, and writing more would run into the next entry.
    TXO_ParseText(t, Chars(t, e), text, e->uw_Count, kDefaultSize, kDefaultSize, kWhite);
    if (!(e->uw_Flags & TXO_C_Entry_NoLayout)) TXO_Layout(t, index, 0, 0);
    e->w_ShownStart = 0;
    e->w_ShownCount = static_cast<int16_t>(e->uw_Count);
}

void TXO_SetEntryTextAt(OBJ_tdst_GameObject* o, int32_t index, int32_t start, const char* text) {
    TextEntry* e;
    TextObject2D* t = Prepare(o, index, &e);
    if (!t || !text) return;
    const int32_t c = TXO_CountTextChars(text);
    if (c <= 0) return;
    // Resolved before the entry grows, since selectors and the append position refer to the old
    // text.
    const int32_t s = TXO_ResolveRangeStart(t, index, start);
    const int32_t old_count = e->uw_Count;
    // Inserted text takes the color of the character it displaces, or of the last one when
    // appended. White remains for an empty entry.
    uint32_t color = kWhite;
    if (s < old_count) color = Chars(t, e)[s].ul_Color;
    else if (old_count > 0) color = Chars(t, e)[old_count - 1].ul_Color;
    TXO_ResizeEntry(t, index, old_count + c);
    const int32_t count = e->uw_Count;
    TextChar* ch = Chars(t, e);
    // When the array could not grow enough, the end of the old text gives way. For 8 characters, 5
    // inserted at 4 and a granted count of 10, one old character moves up and three are lost,
    // while all 5 new ones fit.
    const int32_t moved = std::min(old_count - s, count - s - c);
    if (moved > 0) std::memmove(ch + s + c, ch + s, sizeof(TextChar) * moved);
    const int32_t room = std::min(c, count - s);
    if (room > 0) TXO_ParseText(t, ch + s, text, room, kDefaultSize, kDefaultSize, color);
    if (!(e->uw_Flags & TXO_C_Entry_NoLayout)) TXO_Layout(t, index, 0, 0);
}

namespace {
// Script data never becomes a format: the decimals only choose a precision.
void FormatNumber(char* out, size_t size, float value, int32_t decimals) {
    // Nine decimals at most keep the widest float within the callers' 64 bytes: a sign, 39 digits,
    // the point and 9 decimals make 50 characters.
    std::snprintf(out, size, "%.*f", std::clamp(decimals, 0, 9), static_cast<double>(value));
}
}  // namespace

void TXO_SetEntryNumber(OBJ_tdst_GameObject* o, int32_t index, float value, int32_t decimals) {
    char buffer[64];
    FormatNumber(buffer, sizeof buffer, value, decimals);
    TXO_SetEntryText(o, index, buffer);
}

void TXO_SetEntryNumberAt(OBJ_tdst_GameObject* o, int32_t index, int32_t start, float value, int32_t decimals) {
    char buffer[64];
    FormatNumber(buffer, sizeof buffer, value, decimals);
    TXO_SetEntryTextAt(o, index, start, buffer);
}

void TXO_SetEntryIntAt(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t value) {
    // Room for the longest value, "-2147483648", which needs 12 bytes with its terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    TXO_SetEntryTextAt(o, index, start, buffer);
}

void TXO_DeleteChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length) {
    TextEntry* e;
    TextObject2D* t = Prepare(o, index, &e);
    if (!t) return;
    const Range r = Resolve(t, index, start, length);
    const int32_t count = e->uw_Count;
    if (r.start >= count) return;
    TextChar* ch = Chars(t, e);
    // The gap is closed inside the entry before it shrinks. The resize pulls the following entries
    // down over the old tail, so the opposite order would overwrite characters that should stay.
    std::memmove(ch + r.start, ch + r.start + r.length, sizeof(TextChar) * (count - r.start - r.length));
    TXO_ResizeEntry(t, index, count - r.length);
    TXO_Layout(t, index, 0, 0);
}

// Both positions are plain indexes here; the negative selectors are refused. Moving 1 to 3 turns
// ABCDE into ACDBE, and moving 3 to 1 turns it into ADBCE.
void TXO_MoveChars(OBJ_tdst_GameObject* o, int32_t index, int32_t from, int32_t to) {
    TextEntry* e;
    TextObject2D* t = Prepare(o, index, &e);
    if (!t || from < 0 || to < 0 || from >= e->uw_Count || to >= e->uw_Count || from == to) return;
    TextChar* ch = Chars(t, e);
    // The layout starts where the entry's first character stands: the entry
    // keeps that place whichever character comes first now.
    const int16_t x = ch[0].w_X, y = ch[0].w_Y;
    // Copied out first, because the shift below overwrites its place.
    const TextChar moved = ch[from];
    if (from < to)
        std::memmove(ch + from, ch + from + 1, sizeof(TextChar) * (to - from));
    else
        std::memmove(ch + to + 1, ch + to, sizeof(TextChar) * (from - to));
    ch[to] = moved;
    ch[0].w_X = x;
    ch[0].w_Y = y;
    if (!(e->uw_Flags & TXO_C_Entry_NoLayout)) TXO_Layout(t, index, 0, 0);
}

// Skips the given number of spaces and returns the position behind the last one, or -1 when there
// are too few. It also selects the next count words: in "one two three", one word skipped and one
// counted return 4 with 3 characters shown. Selector -2 can then address that range.
int32_t TXO_GetCharsOffset(OBJ_tdst_GameObject* o, int32_t index, int32_t words, int32_t count) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return -1;
    const TextChar* ch = Chars(t, e);
    const int32_t n = e->uw_Count;
    // Each space counts, so two in a row enclose an empty word.
    auto space = [&](int32_t i) { return (ch[i].ul_Word & TXO_C_Char_CodeMask) == ' '; };
    int32_t cursor = 0;
    for (int32_t seen = 0; seen < words; ++cursor) {
        if (cursor >= n) return -1;
        if (space(cursor)) ++seen;
    }
    int32_t end = cursor;
    for (int32_t seen = 0; end < n; ++end) {
        if (space(end) && ++seen >= count) break;
    }
    // The loop above stops at the first space even for a count of 0, so the empty range has to be
    // set here.
    if (count <= 0) end = cursor;
    e->w_ShownStart = static_cast<int16_t>(cursor);
    e->w_ShownCount = static_cast<int16_t>(end - cursor);
    return cursor;
}

// Copies the character codes without marks, fonts or colors. No terminator is added, so the caller
// uses the returned length and provides a buffer large enough for the range.
int32_t TXO_GetChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, char* buffer) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e || !buffer) return 0;
    const Range r = Resolve(t, index, start, length);
    const TextChar* ch = Chars(t, e);
    for (int32_t i = 0; i < r.length; ++i) buffer[i] = static_cast<char>(ch[r.start + i].ul_Word & 0xFF);
    return r.length;
}

void TXO_DrawTextOnObject(OBJ_tdst_GameObject* o, const char* text, int32_t max_count) {
    if (!o || !text || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) || !o->pst_Base) return;
    GraphicObject* go = o->pst_Base->pst_Visual->pst_GO;
    if (!go || GOBJ_GetTypeNumber(go) != GOBJ_C_Type_Mesh) return;
    auto* m = reinterpret_cast<MeshRecord*>(go);
    if (m->l_NbElements < 1 || !m->dst_Element || !m->dst_Element[0].dst_Triangle || !m->dst_UV) return;
    MeshElement& el = m->dst_Element[0];
    // Both static objects are shared by all calls, so two calls must not run at the same time.
    static TextObject2D screen;  // only carries the screen size for the parse
    screen.uw_ScreenWidth = CurrentDisplay ? static_cast<uint16_t>(CurrentDisplay->st_Camera.f_Width) : 640;
    screen.uw_ScreenHeight = CurrentDisplay ? static_cast<uint16_t>(CurrentDisplay->st_Camera.f_Height) : 480;
    static TextChar chars[kMeshTextRoom];
    const int32_t parsed = TXO_ParseText(&screen, chars, text, kMeshTextRoom, kDefaultSize, kDefaultSize, kWhite);
    // Gives the helper the object's material, so that the descriptor lookups below find its fonts.
    // Without a descriptor for font 0 the mesh stays as it was.
    TXO_UseMaterialOf(&screen, o);
    if (!TXO_GetFontDesc(&screen, 0)) return;
    // Each character takes two triangles, so 20 triangles show at most 10 characters. A negative
    // max_count sets no further limit, and 0 blanks the element.
    int32_t count = std::min(parsed, el.l_NbTriangles / 2);
    if (max_count >= 0) count = std::min(count, max_count);
    // An element has one material, so the first character's font picks it for the whole text.
    if (parsed > 0) el.l_MaterialId = static_cast<int32_t>(FontOf(chars[0]));
    auto set_uv = [&](uint16_t uv, float u, float v) {
        // The indexes come from the mesh data, so one beyond the table is ignored instead of
        // written.
        if (uv < m->l_NbUVs) {
            m->dst_UV[uv][0] = u;
            m->dst_UV[uv][1] = v;
        }
    };
    for (int32_t i = 0; i < count; ++i) {
        const FontDescriptor* f = TXO_GetFontDesc(&screen, static_cast<int32_t>(FontOf(chars[i])));
        const int32_t code = static_cast<int32_t>(chars[i].ul_Word & 0xFF);
        float g[4] = {0, 0, 0, 0};
        // Codes below the first glyph use glyph 0. A font without a descriptor leaves zeros, which
        // collapses the character to a single texture point.
        if (f) std::memcpy(g, f->af_Glyph[code < TEX_C_FirstGlyph ? 0 : code - TEX_C_FirstGlyph], sizeof g);
        const float u0 = g[0], u1 = g[1], vb = g[2], vt = g[3];
        const MeshTriangle& a = el.dst_Triangle[2 * i];
        const MeshTriangle& b = el.dst_Triangle[2 * i + 1];
        // The mesh must list its triangles in pairs, in reading order and with exactly this corner
        // order. The pair shares the diagonal from (u0, vb) to (u1, vt).
        set_uv(a.auw_UV[0], u0, vt);
        set_uv(a.auw_UV[1], u0, vb);
        set_uv(a.auw_UV[2], u1, vt);
        set_uv(b.auw_UV[0], u1, vt);
        set_uv(b.auw_UV[1], u0, vb);
        set_uv(b.auw_UV[2], u1, vb);
    }
    // The unused triangles collapse to one texture point, which removes what a longer text left
    // there earlier.
    for (int32_t i = 2 * count; i < el.l_NbTriangles; ++i) {
        for (uint16_t uv : el.dst_Triangle[i].auw_UV) set_uv(uv, 0.0f, 0.0f);
    }
}

void TXO_DrawTextOnObjectAll(OBJ_tdst_GameObject* o, const char* text) { TXO_DrawTextOnObject(o, text, -1); }

// ------------------------------------------------------------------ character ranges

void TXO_SetSelection(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return;
    const Range r = Resolve(t, index, start, length);
    // An unresolved start, or one at the end, leaves the earlier selection standing.
    if (r.start >= e->uw_Count) return;
    e->w_ShownStart = static_cast<int16_t>(r.start);
    e->w_ShownCount = static_cast<int16_t>(r.length);
}

void TXO_ShowLines(OBJ_tdst_GameObject* o, int32_t index, int32_t first_line, int32_t line_count) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return;
    const TextChar* c = Chars(t, e);
    const int32_t count = e->uw_Count;
    int32_t begin = 0;
    if (first_line >= 1) {
        int32_t ends = 0;
        begin = -1;
        for (int32_t i = 0; i < count; ++i) {
            if ((c[i].ul_Word & TXO_C_Char_LineEnd) && ++ends == first_line) {
                begin = i + 1;
                break;
            }
        }
        if (begin < 0 || begin >= count) return;
    }
    int32_t end = count, lines = 0;
    for (int32_t i = begin; i < count; ++i) {
        if ((c[i].ul_Word & TXO_C_Char_LineEnd) && ++lines >= line_count) {
            end = i + 1;
            break;
        }
    }
    e->w_ShownStart = static_cast<int16_t>(begin);
    e->w_ShownCount = static_cast<int16_t>(end - begin);
}

// A character with mark 15 opens a page and belongs to it. Page 0 starts at the beginning of the
// entry; with marks at 0 and 12 in 20 characters, page 1 shows 0 to 11 and page 2 shows 12 to 19.
void TXO_ShowPages(OBJ_tdst_GameObject* o, int32_t index, int32_t first_page, int32_t page_count) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return;
    const TextChar* c = Chars(t, e);
    const int32_t count = e->uw_Count;
    int32_t begin = 0;
    if (first_page >= 1) {
        int32_t marks = 0;
        begin = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (Mark(c[i]) == 15 && ++marks == first_page) {
                begin = i;
                break;
            }
        }
        if (begin < 0) return;
        if (begin == count - 1) {
            e->w_ShownStart = static_cast<int16_t>(begin);
            return;
        }
    }
    int32_t end = count, pages = 0;
    // The search begins one further on, so that the mark opening this page does not end it.
    for (int32_t i = begin + 1; i < count; ++i) {
        if (Mark(c[i]) == 15 && ++pages >= page_count) {
            end = i;
            break;
        }
    }
    e->w_ShownStart = static_cast<int16_t>(begin);
    e->w_ShownCount = static_cast<int16_t>(end - begin);
}

int32_t TXO_CountFlaggedChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return 0;
    const Range r = Resolve(t, index, start, length);
    // Starts at 1 because n line ends separate n + 1 lines. An existing entry therefore gives at
    // least 1, even for an empty range, and 0 means the entry is missing.
    int32_t n = 1;
    for (int32_t i = r.start; i < r.start + r.length; ++i) n += (Chars(t, e)[i].ul_Word & TXO_C_Char_LineEnd) ? 1 : 0;
    return n;
}

int32_t TXO_CountChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, int32_t mark) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return 0;
    const Range r = Resolve(t, index, start, length);
    // Also one more than the matches, so two marked characters give 3. A mark outside 0 to 15
    // matches nothing and gives 1.
    int32_t n = 1;
    for (int32_t i = r.start; i < r.start + r.length; ++i) n += static_cast<int32_t>(Mark(Chars(t, e)[i])) == mark;
    return n;
}

int32_t TXO_GetLineLength(TextObject2D* t, int32_t index, int32_t line) {
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return 0;
    const TextChar* c = Chars(t, e);
    int32_t current = 0, length = 0, longest = 0;
    for (int32_t i = 0; i < e->uw_Count; ++i) {
        ++length;
        if (c[i].ul_Word & TXO_C_Char_LineEnd) {
            if (current == line) return length;
            longest = std::max(longest, length);
            length = 0;
            ++current;
        }
    }
    // The last line may have no line end, so its characters are accounted for here.
    if (length > 0) {
        if (current == line) return length;
        longest = std::max(longest, length);
    }
    return line < 0 ? longest : 0;
}

namespace {
// Positions accept the same selectors as a range start. Null means a missing entry or a position
// that resolves to the end.
TextChar* CharAt(TextObject2D* t, int32_t index, int32_t position) {
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return nullptr;
    const int32_t p = TXO_ResolveRangeStart(t, index, position);
    return p < e->uw_Count ? &Chars(t, e)[p] : nullptr;
}
// The range is resolved once, before the first call, so f may change the bits that selectors look
// at without shifting the range under way.
template <class F>
void ForRange(TextObject2D* t, int32_t index, int32_t start, int32_t length, F f) {
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return;
    const Range r = Resolve(t, index, start, length);
    for (int32_t i = r.start; i < r.start + r.length; ++i) f(Chars(t, e)[i]);
}
}  // namespace

// Code and font are set together and marks and flags stay: 0x0141 means character 'A' in font 1.
void TXO_SetCharCode(TextObject2D* t, int32_t index, int32_t position, uint32_t value) {
    if (TextChar* c = CharAt(t, index, position)) c->ul_Word = (c->ul_Word & 0xFFFF0000u) | (value & 0xFFFFu);
}

uint32_t TXO_GetCharCode(TextObject2D* t, int32_t index, int32_t position) {
    const TextChar* c = CharAt(t, index, position);
    return c ? c->ul_Word & 0xFFFFu : 0;
}

// The whole flag byte is replaced, hanging and explicit x included. Places change when a layout
// next runs.
void TXO_SetCharsFlagByte(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, uint8_t flags) {
    ForRange(TXO_GetFromObject(o), index, start, length, [&](TextChar& c) {
        c.ul_Word = (c.ul_Word & 0x00FFFFFFu) | (static_cast<uint32_t>(flags) << TXO_C_Char_FlagShift);
    });
}

uint8_t TXO_GetCharFlagByte(OBJ_tdst_GameObject* o, int32_t index, int32_t position) {
    const TextChar* c = CharAt(TXO_GetFromObject(o), index, position);
    return c ? FlagByte(*c) : 0;
}

void TXO_SetCharsColor(TextObject2D* t, int32_t index, int32_t start, int32_t length, uint32_t color) {
    ForRange(t, index, start, length, [&](TextChar& c) { c.ul_Color = color; });
}

void TXO_SetCharsAlpha(TextObject2D* t, int32_t index, int32_t start, int32_t length, uint32_t alpha) {
    // The shift keeps the low eight bits of alpha: 0x80 on 0xFFFFFFFF gives 0x80FFFFFF.
    ForRange(t, index, start, length, [&](TextChar& c) { c.ul_Color = (c.ul_Color & 0x00FFFFFFu) | (alpha << 24); });
}

void TXO_SetCharsColorBits(TextObject2D* t, int32_t index, int32_t start, int32_t length, uint32_t color,
                           uint32_t mask) {
    // Bits set in the mask come from color and the rest stay: 0x00112233 with mask 0x0000FFFF
    // turns 0xFFFFFFFF into 0xFFFF2233.
    ForRange(t, index, start, length, [&](TextChar& c) { c.ul_Color = (color & mask) | (c.ul_Color & ~mask); });
}

void TXO_SetCharsColorMasked(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, uint32_t color) {
    // The mask leaves out the top byte, so each character keeps its alpha.
    TXO_SetCharsColorBits(TXO_GetFromObject(o), index, start, length, color, 0x00FFFFFFu);
}

void TXO_SetCharsOffsets(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t x, int32_t y) {
    ForRange(t, index, start, length, [&](TextChar& c) {
        // Offsets add to the current place and stop at the 16-bit limits instead of wrapping:
        // 32760 plus 20 gives 32767. No layout follows, since it would compute the places afresh.
        c.w_X = static_cast<int16_t>(std::clamp<int32_t>(c.w_X + x, INT16_MIN, INT16_MAX));
        c.w_Y = static_cast<int16_t>(std::clamp<int32_t>(c.w_Y + y, INT16_MIN, INT16_MAX));
    });
}

uint32_t TXO_ReadCharColor(TextObject2D* t, int32_t index, int32_t position) {
    const TextChar* c = CharAt(t, index, position);
    return c ? c->ul_Color : 0;
}

// The selector filters by current font: negative changes every character, 0 to 255 those in that
// font, and 256 to 511 those not in font selector - 256. So 258 spares font 2.
void TXO_SetCharsFont(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t font, int32_t selector) {
    if (selector >= 512) return;
    ForRange(t, index, start, length, [&](TextChar& c) {
        const int32_t f = static_cast<int32_t>(FontOf(c));
        const bool change = selector < 0 || (selector < 256 ? f == selector : f != selector - 256);
        if (change) c.ul_Word = (c.ul_Word & ~0xFF00u) | ((static_cast<uint32_t>(font) & 0xFFu) << TXO_C_Char_FontShift);
    });
}

void TXO_SetCharsSize(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, float sx, float sy) {
    TextEntry* e;
    TextObject2D* t = Prepare(o, index, &e);
    if (!t) return;
    const Range r = Resolve(t, index, start, length);
    const DisplayRecord* view = nullptr;
    if (WOR_gpst_CurrentWorld && WOR_gpst_CurrentWorld->pst_View) view = WOR_gpst_CurrentWorld->pst_View[0].pst_Display;
    const float sw = t->uw_ScreenWidth, sh = t->uw_ScreenHeight;
    for (int32_t i = r.start; i < r.start + r.length; ++i) {
        TextChar& c = Chars(t, e)[i];
        const FontDescriptor* f = TXO_GetFontDesc(t, static_cast<int32_t>(FontOf(c)));
        const int32_t code = static_cast<int32_t>(c.ul_Word & 0xFF);
        const float* g = f ? f->af_Glyph[code < TEX_C_FirstGlyph ? 0 : code - TEX_C_FirstGlyph] : nullptr;
        // A negative sx scales the glyph's own size, then adapts it from 640 by 480 to the view.
        // For -1, a descriptor width of 256, a glyph extent of 0.0625 and a view 1280 wide, the
        // width is 16 * 2 = 32. Without a view the character keeps its size.
        if (sx < 0.0f && f) {
            if (!view) continue;
            const float vw = view->st_Camera.f_Width, vh = view->st_Camera.f_Height;
            c.w_W = Trunc16(-sx * f->uw_Width * (g[1] - g[0]) * vw / 640.0f + 0.5f);
            c.w_H = Trunc16(-sx * f->uw_Height * (g[3] - g[2]) * vh / 480.0f + 0.5f);
        } else if (sx < 0.0f || sy <= 0.0f) {
            c.w_W = Trunc16(sx * sw);
            // Without a usable sy, the height follows the glyph's proportions. A glyph of zero
            // width would divide by zero, so it takes the width as its height, as does a missing
            // font.
            c.w_H = f && g[1] != g[0] ? Trunc16(sh * sx * (g[3] - g[2]) / (g[1] - g[0])) : c.w_W;
        } else {
            c.w_W = Trunc16(sx * sw);
            c.w_H = Trunc16(sy * sh);
        }
    }
    // Runs from the range to the end of the entry, because a changed width moves the characters
    // behind it too.
    if (!(e->uw_Flags & TXO_C_Entry_NoLayout)) TXO_Layout(t, index, r.start, 0);
}

// The first character of the range gets the place, and the layout lines up the rest of the range
// from there. Characters behind the range stay put. With NoLayout set, that one character moves
// alone.
void TXO_SetCharsPosition(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, float x, float y) {
    TextEntry* e;
    TextObject2D* t = Prepare(o, index, &e);
    if (!t) return;
    const Range r = Resolve(t, index, start, length);
    if (r.length <= 0) return;
    TextChar& c = Chars(t, e)[r.start];
    c.w_X = Trunc16(t->uw_ScreenWidth * x);
    c.w_Y = Trunc16(t->uw_ScreenHeight * y);
    if (!(e->uw_Flags & TXO_C_Entry_NoLayout)) TXO_Layout(t, index, r.start, r.length);
}

void TXO_UpperCaseRange(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length) {
    ForRange(TXO_GetFromObject(o), index, start, length, [](TextChar& c) {
        const uint32_t code = c.ul_Word & 0xFF;
        // The difference is 32, and these codes are all larger, so the subtraction cannot borrow
        // from the font bits above.
        if (code >= 'a' && code <= 'z') c.ul_Word -= 'a' - 'A';
    });
}

// min and max each point to two integers, x then y, in pixels. A missing entry or an empty range
// gives zeros.
void TXO_GetRangeBounds(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t* min, int32_t* max) {
    min[0] = min[1] = max[0] = max[1] = 0;
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return;
    const Range r = Resolve(t, index, start, length);
    if (r.length <= 0) return;
    // The extremes are set once the range is known to hold a character, so that the first one
    // replaces them and they do not reach the caller.
    min[0] = min[1] = INT_MAX;
    max[0] = max[1] = INT_MIN;
    for (int32_t i = r.start; i < r.start + r.length; ++i) {
        const TextChar& c = Chars(t, e)[i];
        min[0] = std::min<int32_t>(min[0], c.w_X);
        min[1] = std::min<int32_t>(min[1], c.w_Y);
        max[0] = std::max<int32_t>(max[0], c.w_X + c.w_W);
        max[1] = std::max<int32_t>(max[1], c.w_Y + c.w_H);
    }
}

namespace {
// Converts the pixel bounds to fractions of the screen, so 320 of 640 gives 0.5. which picks the
// minimum for 0, the maximum for 1 and the size otherwise; a missing entry gives a zero vector.
MATH_tdst_Vector* RangeVector(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length,
                              MATH_tdst_Vector* v, int which) {
    if (!v) return v;
    *v = {0.0f, 0.0f, 0.0f};
    TextObject2D* t = TXO_GetFromObject(o);
    if (!TXO_GetEntry(t, index)) return v;
    int32_t min[2], max[2];
    TXO_GetRangeBounds(t, index, start, length, min, max);
    const float sw = t->uw_ScreenWidth, sh = t->uw_ScreenHeight;
    if (which == 0) *v = {min[0] / sw, min[1] / sh, 0.0f};
    else if (which == 1) *v = {max[0] / sw, max[1] / sh, 0.0f};
    else *v = {std::abs(max[0] - min[0]) / sw, std::abs(max[1] - min[1]) / sh, 0.0f};
    return v;
}
}  // namespace

MATH_tdst_Vector* TXO_GetRangeMin(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length,
                                  MATH_tdst_Vector* v) {
    return RangeVector(o, index, start, length, v, 0);
}
MATH_tdst_Vector* TXO_GetRangeMax(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length,
                                  MATH_tdst_Vector* v) {
    return RangeVector(o, index, start, length, v, 1);
}
MATH_tdst_Vector* TXO_GetRangeSize(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length,
                                   MATH_tdst_Vector* v) {
    return RangeVector(o, index, start, length, v, 2);
}

// character is a position in the entry, not in the range; outside the range both results stay 0.
// The scan runs forward from it, so the extent of a whole line needs the line's first character.
void TXO_GetLineExtent(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t* min, int32_t* max,
                       int32_t character) {
    *min = *max = 0;
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e) return;
    const Range r = Resolve(t, index, start, length);
    const int32_t end = r.start + r.length;
    if (character < r.start || character >= end) return;
    const TextChar* c = Chars(t, e);
    *min = c[character].w_X;
    *max = c[character].w_X + c[character].w_W;
    // A character at x 0 is taken as the start of the next line, so the scan stops there or at the
    // end of the range.
    for (int32_t i = character + 1; i < end && c[i].w_X != 0; ++i) {
        *min = std::min<int32_t>(*min, c[i].w_X);
        *max = std::max<int32_t>(*max, c[i].w_X + c[i].w_W);
    }
}
