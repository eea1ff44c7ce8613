/*
 * Serialises player profiles, their chunk bodies and saved games into byte vectors, low byte
 * first. The Put helpers only append, so the order of the calls is the layout of the file. A body
 * from one of the ChunkBody functions goes into a ProfileChunk, and ProfileFile::Build frames it
 * with type, length and CRC; SaveFile::Build frames a single buffer in a similar way.
 */
#include "ProfileWriter.h"

#include <cstring>

namespace qartools {

namespace {

void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutI32(Bytes& out, int32_t v) {
    PutU32(out, static_cast<uint32_t>(v));
}

void PutF32(Bytes& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

}  // namespace

uint32_t Crc32Jam(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

Bytes ProfileFile::Build() const {
    Bytes out;
    PutU32(out, magic);
    // The name field is a fixed 11 units (22 bytes), and the last is zero even when a longer name
    // is cut: "AB" gives two characters and nine zeros.
    for (size_t i = 0; i < 11; ++i) PutU16(out, i < 10 && i < name.size() ? name[i] : 0);
    for (const ProfileChunk& c : chunks) {
        PutU32(out, c.type);
        PutU32(out, c.length.value_or(static_cast<uint32_t>(c.body.size())));
        // The CRC covers the real body, even when the length field was overridden.
        PutU32(out, c.crc.value_or(Crc32Jam(c.body.data(), c.body.size())));
        out.insert(out.end(), c.body.begin(), c.body.end());
    }
    return out;
}

Bytes VideoChunkBody(const GameSettingsVideo& v, uint16_t version) {
    Bytes out;
    PutU16(out, version);
    for (int32_t w : {v.l_Width, v.l_Height, v.l_Depth, v.l_FullScreen, v.l_Gamma}) PutI32(out, w);
    for (int32_t q : v.al_Quality) PutI32(out, q);
    for (int32_t o : v.al_Option) PutI32(out, o);
    return out;
}

Bytes AudioChunkBody(const GameSettingsAudio& a, uint16_t version) {
    Bytes out;
    PutU16(out, version);
    for (float f : a.af_Volume) PutF32(out, f);
    PutI32(out, a.l_3DAudio);
    PutI32(out, a.l_EAX);
    PutI32(out, a.l_Virtualization);
    return out;
}

Bytes GameChunkBody(int32_t look, int32_t nav, int32_t frequency, int32_t tutorials,
                    uint16_t version) {
    Bytes out;
    PutU16(out, version);
    for (int32_t w : {look, nav, frequency, tutorials}) PutI32(out, w);
    return out;
}

Bytes InputChunkBody(const std::vector<PCInputBindingRecord>& records, float sensitivity,
                     uint16_t version) {
    Bytes out;
    PutU16(out, version);
    PutU32(out, static_cast<uint32_t>(records.size()));
    // Written field by field, 8 bytes a record, so padding in the struct cannot reach the file.
    for (const PCInputBindingRecord& r : records) {
        out.push_back(r.uc_Action);
        out.push_back(r.uc_Slot);
        out.push_back(r.uc_Kind);
        PutU16(out, r.uw_VendorId);
        PutU16(out, r.uw_ProductId);
        out.push_back(r.uc_Control);
    }
    PutF32(out, sensitivity);
    return out;
}

GameSettingsVideo DefaultVideo() {
    GameSettingsVideo v{};
    v.l_Width = 800;
    v.l_Height = 600;
    v.l_Depth = 32;
    v.l_FullScreen = 1;
    v.l_Gamma = 0;
    for (int32_t& q : v.al_Quality) q = 2;
    for (int32_t& o : v.al_Option) o = 1;
    // VideoChunkBody does not write these four; they reach a file only when passed to
    // GameChunkBody.
    v.l_LookNormal = 1;
    v.l_NavNormal = 1;
    v.l_Frequency = 2;
    v.l_Tutorials = 1;
    return v;
}

GameSettingsAudio DefaultAudio() {
    GameSettingsAudio a{};
    a.af_Volume[0] = a.af_Volume[1] = a.af_Volume[2] = 1.0f;
    a.l_3DAudio = 1;
    a.l_EAX = 1;
    a.l_Virtualization = 0;
    return a;
}

Bytes SaveFile::Build() const {
    Bytes out;
    PutU32(out, magic);
    PutU32(out, savePoint);
    PutU32(out, gameSeconds);
    for (uint16_t w : {date.year, date.month, date.day_of_week, date.day, date.hour, date.minute,
                       date.second, date.milliseconds}) {
        PutU16(out, w);
    }
    // Here the CRC comes before the size, the reverse of a profile chunk; the data starts at byte
    // 36 (12 + 16 + 8).
    PutU32(out, crc.value_or(Crc32Jam(data.data(), data.size())));
    PutU32(out, size.value_or(static_cast<uint32_t>(data.size())));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace qartools
