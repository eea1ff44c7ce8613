#pragma once
// A bounded cursor over a loaded file for the world and object loaders. Each
// read copies one little-endian field and advances; a field marked
// LOA_C_SpeedModeAbsent consumes nothing and reads as zero while a speed-mode
// stream is read. A read past the end consumes nothing, reads as zero and
// marks the cursor failed with the reason, so that a loader can stop at the
// first fault and report it.

#include <cstdint>
#include <cstring>

#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAread.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

class OBJ_tdst_Reader {
public:
    OBJ_tdst_Reader(const uint8_t* data, uint32_t size)
        : begin_(data), pos_(data), end_(data ? data + size : data), speed_(LOA_IsSpeedModeReading()) {}

    bool Failed() const { return error_ != nullptr; }
    const char* Error() const { return error_; }
    uint32_t ErrorOffset() const { return error_offset_; }
    uint32_t Offset() const { return static_cast<uint32_t>(pos_ - begin_); }
    uint32_t Remaining() const { return static_cast<uint32_t>(end_ - pos_); }
    const uint8_t* Position() const { return pos_; }
    const uint8_t* End() const { return end_; }
    bool SpeedMode() const { return speed_; }

    // Marks the cursor failed (the first reason is kept).
    void Fail(const char* reason) {
        if (error_) return;
        error_ = reason;
        error_offset_ = Offset();
    }

    // True when the field is in the data (not left out of a stream).
    bool Present(uint32_t flags) const { return !(speed_ && (flags & LOA_C_SpeedModeAbsent)); }

    // Copies n bytes (or skips them without a destination).
    bool Bytes(void* dst, uint32_t n, uint32_t flags = 1, const char* what = "file ends inside a field") {
        if (!Present(flags)) {
            if (dst) std::memset(dst, 0, n);
            return true;
        }
        if (error_ || Remaining() < n) {
            Fail(what);
            if (dst) std::memset(dst, 0, n);
            return false;
        }
        if (dst) std::memcpy(dst, pos_, n);
        pos_ += n;
        return true;
    }
    void Skip(uint32_t n, uint32_t flags = 1) { Bytes(nullptr, n, flags); }
    // Advances past n bytes that another reader has used.
    void Advance(uint32_t n) { Bytes(nullptr, n); }

    uint32_t Long(uint32_t flags = 1) {
        uint32_t v;
        Bytes(&v, 4, flags);
        return v;
    }
    uint16_t Short(uint32_t flags = 1) {
        uint16_t v;
        Bytes(&v, 2, flags);
        return v;
    }
    uint8_t Char(uint32_t flags = 1) {
        uint8_t v;
        Bytes(&v, 1, flags);
        return v;
    }
    float Float(uint32_t flags = 1) {
        float v;
        Bytes(&v, 4, flags);
        return v;
    }
    void Vector(MATH_tdst_Vector* v, uint32_t flags = 1) { Bytes(v, sizeof *v, flags); }
    void Matrix(MATH_tdst_Matrix* m, uint32_t flags = 1) { Bytes(m, sizeof *m, flags); }

    // A count of entries of at least `each` bytes must fit in what is left.
    bool CheckCount(uint64_t count, uint64_t each, const char* what) {
        if (error_) return false;
        if (count * each > Remaining()) {
            Fail(what);
            return false;
        }
        return true;
    }

private:
    const uint8_t* begin_;
    const uint8_t* pos_;
    const uint8_t* end_;
    bool speed_;
    const char* error_ = nullptr;
    uint32_t error_offset_ = 0;
};
