#pragma once
// Screen texts (graphic object type 10): up to 64 entries of characters in one
// shared array, filled from texts with escapes, laid out in lines, drawn once
// per frame through the effects' temporary mesh with small per-text
// animations. Main thread only: the module's pen, font cache, current effect
// and key table are unguarded.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct FontDescriptor;

constexpr uint32_t TXO_C_NbEntries = 64;
constexpr uint32_t TXO_C_MaxEffects = 32;
// Entry offsets are 16-bit.
constexpr uint32_t TXO_C_MaxChars = 65535;
constexpr uint32_t TXO_C_NbGlobalStrings = 8;
constexpr uint32_t TXO_C_GlobalStringSize = 32;
constexpr uint32_t TXO_C_MaxKeys = 64;

// Entry flags.
enum : uint16_t {
    TXO_C_Entry_HAlignMask = 0x3,
    TXO_C_Entry_VAlignMask = 0xC,
    TXO_C_Entry_FontCheck = 0x10,
    TXO_C_Entry_FitBox = 0x20,
    TXO_C_Entry_Box = 0x100,
    TXO_C_Entry_NoLayout = 0x200,
    TXO_C_Entry_Hidden = 0x400,
    TXO_C_Entry_EffectsOff = 0x800,
};

// Character word: code, font, mark, line end, flag byte.
enum : uint32_t {
    TXO_C_Char_CodeMask = 0xFF,
    TXO_C_Char_FontShift = 8,
    TXO_C_Char_MarkShift = 16,
    TXO_C_Char_LineEnd = 0x400000,
    TXO_C_Char_FlagShift = 24,
};
// Flag byte.
enum : uint8_t {
    TXO_C_Flag_HalfLeft = 0x01,
    TXO_C_Flag_HalfUp = 0x02,
    TXO_C_Flag_Left = 0x04,
    TXO_C_Flag_Up = 0x08,
    TXO_C_Flag_Hanging = 0x10,
    TXO_C_Flag_ExplicitX = 0x20,
};

struct TextChar {
    uint32_t ul_Word;
    int16_t w_X, w_Y;
    int16_t w_W, w_H;
    uint32_t ul_Color;
};

struct TextEntry {
    uint16_t uw_Flags;
    uint16_t uw_First;
    uint16_t uw_Count;
    int16_t w_ShownStart;
    int16_t w_ShownCount;
    float f_X, f_Y, f_Z;
    uint8_t uc_BoxGlyph;
    uint8_t uc_BoxFont;
    float f_BoxLeft, f_BoxRight, f_BoxTop, f_BoxBottom;
    float f_BoxMargin;
    uint32_t aul_BoxColor[4];
    float f_Wrap;           // line width as a fraction of the screen width; 0 = no wrapping
    uint8_t auc_Scale[4];   // the four scale values scripts set
};

struct TextEffect {
    uint32_t ul_Word;  // byte 0 kind, byte 2 options, byte 3 bit 0 phase
    int32_t l_Id;
    int32_t l_Entry;
    int32_t l_Start, l_Length;
    uint32_t aul_P[5];  // reals or colours by kind
};

struct TextObject2D {
    GraphicObject st_Header;
    uint32_t ul_NbChars;
    uint8_t uc_NbEntries;
    uint8_t uc_MaxEffects;
    uint8_t uc_NbEffects;
    int16_t w_FontCache;
    uint32_t ul_FrameStamp;
    uint16_t uw_ScreenWidth, uw_ScreenHeight;
    TextChar* dst_Char;
    TextEntry* dst_Entry;
    TextEffect ast_Effect[TXO_C_MaxEffects];
    FontDescriptor* pst_FontDesc;
    int32_t* pl_QuadMap;
};

// ------------------------------------------------------------------ module (type 10 slots)
// Enters the type's slots, makes the module display object, empties the
// font table and the global strings.
void TXO_InitModule();
void TXO_CloseModule();
OBJ_tdst_GameObject* TXO_GetModuleObject();
TextObject2D* TXO_Create();
GraphicObject* TXO_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t context,
                        uint32_t version);
int32_t TXO_Release(GraphicObject* go);
// Shared by types 10 and 11: the material's textures.
void TXO_MarkUsedTextures(GraphicObject* go, uint8_t* table, GraphicObject* material);
// Shared by types 10 and 11: always drawn.
uint32_t TXO_Prepare(OBJ_tdst_Visual* visual, uint32_t* out);
void TXO_Reset(GraphicObject* go);
void TXO_Render(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ objects and entries
TextObject2D* TXO_GetFromObject(const OBJ_tdst_GameObject* o);
TextEntry* TXO_GetEntry(TextObject2D* t, int32_t index);
int32_t TXO_GetEntryCharCount(TextObject2D* t, int32_t index);
float* TXO_GetEntryPositionPtr(TextObject2D* t, int32_t index);
void TXO_SetEntryFlags(TextObject2D* t, int32_t index, uint32_t flags);
uint32_t TXO_GetEntryFlags(TextObject2D* t, int32_t index);
void TXO_SetEntryPosition(TextObject2D* t, int32_t index, const MATH_tdst_Vector* v);
void TXO_SetEntryBoxGlyph(OBJ_tdst_GameObject* o, int32_t index, int32_t font, int32_t glyph);
void TXO_SetEntryBox(OBJ_tdst_GameObject* o, int32_t index, const MATH_tdst_Vector* min, const MATH_tdst_Vector* max);
void TXO_SetEntryBoxMargin(OBJ_tdst_GameObject* o, int32_t index, float margin);
void TXO_SetEntryBoxColor(OBJ_tdst_GameObject* o, int32_t index, uint32_t color);
void TXO_SetEntryBoxColors(OBJ_tdst_GameObject* o, int32_t index, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
void TXO_ClearAll(OBJ_tdst_GameObject* o);
// Horizontal (0 left, 1 centred, 2 right) and vertical (0 top, 1 centred,
// 2 bottom) alignment into the entry flags.
void TXO_SetEntryAlign(OBJ_tdst_GameObject* o, int32_t index, uint8_t horizontal, uint8_t vertical);
// Lines break before a character that would end beyond the wrap width;
// the entry is laid out again (unless it has no automatic layout).
void TXO_SetEntryWrap(OBJ_tdst_GameObject* o, int32_t index, float wrap);
// The four scale values: the value's four bytes, lowest first.
void TXO_SetEntryScale(OBJ_tdst_GameObject* o, int32_t index, uint32_t scale);
void TXO_SetEntryScaleXY(OBJ_tdst_GameObject* o, int32_t index, int32_t a, int32_t b, int32_t c, int32_t d);

// ------------------------------------------------------------------ global strings and keys
void TXO_SetGlobalString(int32_t slot, const char* text);
void TXO_SetGlobalStringChar(int32_t slot, int32_t position, char c);
// The slot's text; null for a slot of 8 or more (low 8 bits).
const char* TXO_GetGlobalString(int32_t slot);
int32_t TXO_GetGlobalStringLength(int32_t slot);
void TXO_ResetKeyTable();
// 0 when the table is full (even for a stored key); else the key's slot.
int32_t TXO_RegisterKey(uint32_t key);

// ------------------------------------------------------------------ content and layout
// Gives the module display object the object's material and clears the
// text's font cache, so that font k is font k of that material.
void TXO_UseMaterialOf(TextObject2D* t, const OBJ_tdst_GameObject* o);
// Font k of the material the module display object holds; null when the
// material has no font there.
FontDescriptor* TXO_GetFontDesc(TextObject2D* t, int32_t font);
int32_t TXO_ResolveRangeStart(const TextObject2D* t, int32_t index, int32_t start);
int32_t TXO_ResolveRangeLength(const TextObject2D* t, int32_t index, int32_t start, int32_t length);
// Characters the parse writes for the text (never reads past its zero).
int32_t TXO_CountTextChars(const char* text);
int32_t TXO_ParseText(TextObject2D* t, TextChar* dst, const char* src, int32_t n, float width, float height,
                      uint32_t color);
void TXO_ResizeEntry(TextObject2D* t, int32_t index, int32_t count);
void TXO_Layout(TextObject2D* t, int32_t index, int32_t start, int32_t length);
void TXO_SetEntryText(OBJ_tdst_GameObject* o, int32_t index, const char* text);
void TXO_SetEntryTextAt(OBJ_tdst_GameObject* o, int32_t index, int32_t start, const char* text);
void TXO_SetEntryNumber(OBJ_tdst_GameObject* o, int32_t index, float value, int32_t decimals);
void TXO_SetEntryNumberAt(OBJ_tdst_GameObject* o, int32_t index, int32_t start, float value, int32_t decimals);
void TXO_SetEntryIntAt(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t value);
void TXO_DeleteChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length);
// Copies the codes of the range (no terminator); returns how many.
// Moves the character at position `from` to position `to`, the others
// closing up behind it.
void TXO_MoveChars(OBJ_tdst_GameObject* o, int32_t index, int32_t from, int32_t to);
// Word selection: the cursor goes after the `words`-th space (0: the
// start) and the selection runs up to the `count`-th space after it (or the
// end). Returns the cursor, -1 (nothing changed) when there are fewer spaces.
int32_t TXO_GetCharsOffset(OBJ_tdst_GameObject* o, int32_t index, int32_t words, int32_t count);
int32_t TXO_GetChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, char* buffer);
void TXO_DrawTextOnObject(OBJ_tdst_GameObject* o, const char* text, int32_t max_count);
void TXO_DrawTextOnObjectAll(OBJ_tdst_GameObject* o, const char* text);

// ------------------------------------------------------------------ character ranges
void TXO_SetSelection(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length);
void TXO_ShowLines(OBJ_tdst_GameObject* o, int32_t index, int32_t first_line, int32_t line_count);
void TXO_ShowPages(OBJ_tdst_GameObject* o, int32_t index, int32_t first_page, int32_t page_count);
int32_t TXO_CountFlaggedChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length);
int32_t TXO_CountChars(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, int32_t mark);
int32_t TXO_GetLineLength(TextObject2D* t, int32_t index, int32_t line);
void TXO_SetCharCode(TextObject2D* t, int32_t index, int32_t position, uint32_t value);
uint32_t TXO_GetCharCode(TextObject2D* t, int32_t index, int32_t position);
void TXO_SetCharsFlagByte(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, uint8_t flags);
uint8_t TXO_GetCharFlagByte(OBJ_tdst_GameObject* o, int32_t index, int32_t position);
void TXO_SetCharsColor(TextObject2D* t, int32_t index, int32_t start, int32_t length, uint32_t color);
void TXO_SetCharsAlpha(TextObject2D* t, int32_t index, int32_t start, int32_t length, uint32_t alpha);
void TXO_SetCharsColorBits(TextObject2D* t, int32_t index, int32_t start, int32_t length, uint32_t color,
                           uint32_t mask);
// The colour's red, green and blue; each character keeps its alpha.
void TXO_SetCharsColorMasked(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, uint32_t color);
// Moves the range's characters by (x, y) pixels from where the layout put them.
void TXO_SetCharsOffsets(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t x, int32_t y);
uint32_t TXO_ReadCharColor(TextObject2D* t, int32_t index, int32_t position);
void TXO_SetCharsFont(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t font, int32_t selector);
void TXO_SetCharsSize(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, float sx, float sy);
void TXO_SetCharsPosition(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length, float x, float y);
void TXO_UpperCaseRange(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length);
void TXO_GetRangeBounds(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t* min, int32_t* max);
MATH_tdst_Vector* TXO_GetRangeMin(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length,
                                  MATH_tdst_Vector* v);
MATH_tdst_Vector* TXO_GetRangeMax(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length,
                                  MATH_tdst_Vector* v);
MATH_tdst_Vector* TXO_GetRangeSize(OBJ_tdst_GameObject* o, int32_t index, int32_t start, int32_t length,
                                   MATH_tdst_Vector* v);
void TXO_GetLineExtent(TextObject2D* t, int32_t index, int32_t start, int32_t length, int32_t* min, int32_t* max,
                       int32_t character);

// ------------------------------------------------------------------ per-text effects
int32_t TXO_AddEffect(OBJ_tdst_GameObject* o, uint32_t word, int32_t entry, int32_t start, int32_t length);
TextEffect* TXO_FindEffect(TextObject2D* t, int32_t id);
TextEffect* TXO_GetCurrentEffect();
void TXO_RemoveEffect(OBJ_tdst_GameObject* o, int32_t id);
void TXO_RemoveEntryEffects(TextObject2D* t, int32_t entry);
void TXO_SetEffectParam(OBJ_tdst_GameObject* o, int32_t id, int32_t code, uint32_t value);
void TXO_SetEffectReal(OBJ_tdst_GameObject* o, int32_t id, int32_t code, float value);
// 1 when the effect has finished.
int32_t TXO_RunEffect(TextObject2D* t, TextEffect* e);
void TXO_UpdateEffects(TextObject2D* t);
// The current effect is forgotten when its text is reset or released.
void TXO_ForgetCurrentEffectOf(const TextObject2D* t);
