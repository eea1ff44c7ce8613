#pragma once
// Writers of screen-text object files (type 10) and particle generator files
// (type 11) in every version band the reader knows.

#include <array>
#include <cstdint>
#include <vector>

namespace gobjtools {

using Bytes = std::vector<uint8_t>;

// Header (type 10) and the character capacity.
Bytes BuildTextObjectFile(uint32_t nb_chars, uint32_t version = 1);

// The generator's fields as the file holds them.
struct ParticleGeneratorDesc {
    uint32_t nb_particles = 32;
    uint32_t flags = 0x40;
    uint32_t flags2 = 0;
    uint8_t emit_shape = 0;
    uint8_t velocity_mode = 0;
    std::array<float, 31> param{};
    float emit_rate = 0.0f;
    // Birth, life start, life end, death end.
    uint32_t color_birth = 0xFFFFFFFF, color_life0 = 0xFFFFFFFF, color_life1 = 0xFFFFFFFF,
             color_death = 0xFFFFFFFF;
    uint8_t atlas_columns = 0, atlas_rows = 0, atlas_ticks = 0;
    uint32_t source_key = 0, death_key = 0, end_key = 0, end2_key = 0, particle_object_key = 0;
    uint16_t death_count = 0, end_count = 0, end2_count = 0;
    std::array<float, 8> rotation2{};
    uint8_t quad_axis_a = 0, quad_axis_b = 0;
    uint32_t floor_sound = 0xFFFFFFFF;
    uint8_t motion_mode = 0;
    std::array<float, 5> motion_param{};
    float attractor_scale = 0.0f;
    std::array<float, 3> attractor_sink{};
};

// A generator file of the given version. Below 21 the header carries
// `header_version` (default: the same) and the body's inner version word is
// `version`; fields the version lacks are not written.
Bytes BuildParticleGeneratorFile(const ParticleGeneratorDesc& d, uint32_t version, uint32_t header_version = 0);

}  // namespace gobjtools
