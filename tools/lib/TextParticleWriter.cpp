#include "TextParticleWriter.h"

#include <cstring>

#include "GraphicObjectWriter.h"

namespace gobjtools {

namespace {

class Out {
public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U8(uint8_t v) { b.push_back(v); }
    void F(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    Bytes b;
};

}  // namespace

Bytes BuildTextObjectFile(uint32_t nb_chars, uint32_t version) {
    Out o;
    o.U32(nb_chars);
    return BuildGraphicObjectFile(10, version, o.b);
}

Bytes BuildParticleGeneratorFile(const ParticleGeneratorDesc& d, uint32_t v, uint32_t header_version) {
    Out o;
    o.U32(d.nb_particles);
    if (v < 21) o.U32(v);
    if (v >= 9) {
        if (v == 9) o.U16(static_cast<uint16_t>(d.flags));
        else o.U32(d.flags);
        if (v >= 20) o.U32(d.flags2);
        o.U8(d.emit_shape);
        o.U8(d.velocity_mode);
        for (int i = 0; i <= 3; ++i) o.F(d.param[i]);
        o.F(d.emit_rate);
        for (int i = 4; i <= 17; ++i) o.F(d.param[i]);
        for (int i = 19; i <= 21; ++i) o.F(d.param[i]);
        o.F(d.param[22]);
        o.F(d.param[18]);
        if (v <= 10) {
            o.U32(d.color_life0);
        } else {
            o.U32(d.color_birth);
            o.U32(d.color_life0);
            o.U32(d.color_life1);
            o.U32(d.color_death);
        }
        for (int i = 23; i <= 30; ++i) o.F(d.param[i]);
        if (v >= 12) {
            o.U8(d.atlas_columns);
            o.U8(d.atlas_rows);
            o.U8(d.atlas_ticks);
        }
        o.U32(d.source_key);
        if (v >= 12) {
            o.U32(d.death_key);
            o.U16(d.death_count);
            o.U32(d.end_key);
            o.U16(d.end_count);
            if (v >= 16) {
                o.U32(d.end2_key);
                o.U16(d.end2_count);
            }
            if (v >= 14) o.U32(d.particle_object_key);
            if (v >= 15) {
                for (float f : d.rotation2) o.F(f);
            }
            if (v >= 17) {
                o.U8(d.quad_axis_a);
                o.U8(d.quad_axis_b);
            }
        }
    }
    if (v >= 18) o.U32(d.floor_sound);
    if (v >= 19) o.U32(0);
    if (v >= 22) {
        o.U8(d.motion_mode);
        for (float f : d.motion_param) o.F(f);
        if (v >= 23) {
            o.F(d.attractor_scale);
            for (float f : d.attractor_sink) o.F(f);
        }
    }
    return BuildGraphicObjectFile(11, header_version ? header_version : v, o.b);
}

}  // namespace gobjtools
