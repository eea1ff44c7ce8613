/*
 * Decodes file fields at a moving cursor, with one set of calls for both the archive layout and
 * the shorter stream layout. Simple fields pass through one copy-or-skip helper; records are built
 * from those readers or copy their word runs directly. Nothing marks the fields in the data, so
 * calls have to follow the file's order, and one wrong size shifts everything read after it.
 */
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAread.h"

#include <cstring>

#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"

namespace {

// The file's forms of these records are exactly their memory forms.
constexpr uint32_t kVectorBytes = 12;
constexpr uint32_t kMatrixBytes = 68;
// These records are copied straight from the file, so a change to their memory layout has to stop
// the build.
static_assert(sizeof(MATH_tdst_Vector) == kVectorBytes);
static_assert(sizeof(MATH_tdst_Matrix) == kMatrixBytes);
constexpr uint32_t kKeyNameFiller = 2;
// 4 (key) + 4 (value) + 30 (name) + 2 (filler) = 40.
constexpr uint32_t kKeyNameArchiveBytes = 40;

// Takes both the flag bit and an open stream: the same flagged call still consumes its bytes from
// an archive file.
bool Absent(uint32_t flags) {
    return (flags & LOA_C_SpeedModeAbsent) && LOA_IsSpeedModeReading();
}

// Copies n bytes (or skips them without a destination); an absent field
// zeroes the destination and consumes nothing.
void Field(uint8_t** cursor, void* destination, uint32_t n, uint32_t flags) {
    if (Absent(flags)) {
        if (destination) std::memset(destination, 0, n);
        return;
    }
    if (destination) std::memcpy(destination, *cursor, n);
    *cursor += n;
}

// Going through a byte copy lets the cursor stand at an unaligned address.
template <class T>
T Value(uint8_t** cursor, uint32_t flags) {
    T v{};
    Field(cursor, &v, sizeof v, flags);
    return v;
}

}  // namespace

uint32_t LOA_ReadLong(uint8_t** cursor, uint32_t flags) {
    return Value<uint32_t>(cursor, flags);
}

uint16_t LOA_ReadShort(uint8_t** cursor, uint32_t flags) {
    return Value<uint16_t>(cursor, flags);
}

float LOA_ReadFloat(uint8_t** cursor, uint32_t flags) {
    return Value<float>(cursor, flags);
}

uint8_t LOA_ReadChar(uint8_t** cursor, uint32_t flags) {
    return Value<uint8_t>(cursor, flags);
}

void LOA_ReadCharArray(uint8_t** cursor, void* destination, uint32_t n, uint32_t flags) {
    // Unlike the other readers, an absent array leaves the destination as it was, so the caller's
    // earlier contents survive.
    if (Absent(flags)) return;
    if (destination) std::memcpy(destination, *cursor, n);
    *cursor += n;
}

void LOA_ReadString(uint8_t** cursor, char* destination, uint32_t n, uint32_t flags) {
    // Done before the absence test, so an absent field still ends up as an empty text; the bytes
    // behind the first are not cleared.
    if (destination && n) destination[0] = 0;
    if (Absent(flags)) return;
    if (destination && n) {
        std::memcpy(destination, *cursor, n);
        // The cursor still moves by the full n. A 30-byte name keeps 29 characters at most, even
        // if the file fills all 30.
        destination[n - 1] = 0;
    }
    *cursor += n;
}

void LOA_ReadVector(uint8_t** cursor, MATH_tdst_Vector* destination, uint32_t flags) {
    Field(cursor, destination, kVectorBytes, flags);
}

void LOA_ReadVector4(uint8_t** cursor, float* destination, uint32_t flags) {
    Field(cursor, destination, 4 * sizeof(float), flags);
}

void LOA_ReadMatrix(uint8_t** cursor, MATH_tdst_Matrix* destination, uint32_t flags) {
    Field(cursor, destination, kMatrixBytes, flags);
}

void LOA_ReadShort3(uint8_t** cursor, uint16_t* destination, uint32_t flags) {
    Field(cursor, destination, 3 * sizeof(uint16_t), flags);
}

void LOA_ReadShort4(uint8_t** cursor, uint16_t* destination, uint32_t flags) {
    Field(cursor, destination, 4 * sizeof(uint16_t), flags);
}

void LOA_ReadShortAndChars(uint8_t** cursor, LOA_tdst_ShortAndChars* destination,
                           uint32_t flags) {
    // Skips 2 + 1 + 1 bytes in one step, as there are no members to fill.
    if (!destination) {
        Field(cursor, nullptr, 4, flags);
        return;
    }
    destination->uw_Short = LOA_ReadShort(cursor, flags);
    destination->uc_Char0 = LOA_ReadChar(cursor, flags);
    destination->uc_Char1 = LOA_ReadChar(cursor, flags);
}

void LOA_ReadLongShortChars(uint8_t** cursor, LOA_tdst_LongShortChars* destination,
                            uint32_t flags) {
    // The skipped size is the sum of the members, 4 + 2 + 1 + 1.
    if (!destination) {
        Field(cursor, nullptr, 8, flags);
        return;
    }
    destination->ul_Long = LOA_ReadLong(cursor, flags);
    destination->uw_Short = LOA_ReadShort(cursor, flags);
    destination->uc_Char0 = LOA_ReadChar(cursor, flags);
    destination->uc_Char1 = LOA_ReadChar(cursor, flags);
}

void LOA_ReadKeyNameRecord(uint8_t** cursor, LOA_tdst_KeyNameRecord* destination,
                           uint32_t flags) {
    if (!destination) {
        Field(cursor, nullptr, kKeyNameArchiveBytes, flags);
        return;
    }
    // Read member by member, since the record's length in the data depends on the form being read.
    destination->ul_Key = LOA_ReadLong(cursor, flags);
    destination->ul_Value = LOA_ReadLong(cursor, flags);
    LOA_ReadString(cursor, destination->asz_Name, sizeof destination->asz_Name, flags);
    // The stream form leaves the filler out.
    if (!LOA_IsSpeedModeReading()) *cursor += kKeyNameFiller;
}

void LOA_ReadScriptHeader(uint8_t** cursor, uint32_t* destination, uint32_t flags) {
    // Stands in for a missing destination, so that the copies below need no null tests.
    uint32_t words[LOA_C_ScriptHeaderWords] = {};
    uint32_t* out = destination ? destination : words;
    if (Absent(flags)) {
        std::memset(out, 0, 4 * sizeof(uint32_t));
        // Words 5 to 22 are cleared. Word 4 is left alone here and in the copies below, so it
        // keeps the caller's value.
        std::memset(out + 5, 0, 18 * sizeof(uint32_t));
        return;
    }
    // Words that only the archive form holds.
    const uint32_t archive_only = LOA_IsSpeedModeReading() ? 0 : sizeof(uint32_t);
    // The archive has one extra word behind these four and 34 more at the end: 20 + 8 + 64 + 136 =
    // 228 bytes. A stream has 16 + 8 + 64 = 88.
    std::memcpy(out, *cursor, 4 * sizeof(uint32_t));
    *cursor += 4 * sizeof(uint32_t) + archive_only;
    std::memcpy(out + 5, *cursor, 2 * sizeof(uint32_t));
    *cursor += 2 * sizeof(uint32_t);
    std::memcpy(out + 7, *cursor, 16 * sizeof(uint32_t));
    *cursor += 16 * sizeof(uint32_t) + 34 * archive_only;
}
