#pragma once
// Writers of action kits, actions (their items and transition tables) and
// bone geometry tables, in the archive form or the speed-mode stream form
// (which leaves out the padding words). Animations themselves are track-list
// files (TrackListWriter). The optional overrides write counts that disagree
// with the data, to build damaged files.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "WorldWriter.h"

namespace acttools {

using Bytes = std::vector<uint8_t>;
using worldtools::Form;

// A kit: the key of each action slot (0 or -1 leave it empty).
Bytes BuildActionKit(const std::vector<uint32_t>& actions, Form form = Form::File);

struct Transition {
    uint32_t key = 0;  // target action, 0xFFFE fade in, 0xFFFD fade out
    uint16_t action = 0;
    uint8_t flags = 0;
    uint8_t blendCode = 0;
};

struct Item {
    std::array<uint32_t, 8> animations{};  // 0 or -1: none
    float frequency = 60.0f;
    uint32_t boneTable = 0xFFFFFFFFu;
    uint8_t repeats = 1;
    uint8_t secondByte = 0;
    uint8_t mode = 0;
    uint8_t scriptFlags = 0;
    uint16_t value = 0;
    std::vector<Transition> transitions;  // written in this order
    uint32_t tableValue = 0;
    std::optional<uint32_t> pairCount;    // damaged files
};

struct Action {
    uint8_t loopItem = 255;
    std::vector<Item> items;
    std::optional<uint8_t> itemCount;  // damaged files
};

Bytes BuildAction(const Action& action, Form form = Form::File);

// Entries of (bone index, current geometry, initial geometry).
struct BoneEntry {
    uint8_t bone = 0, current = 255, initial = 255;
};
Bytes BuildBoneTable(const std::vector<BoneEntry>& entries, std::optional<uint8_t> count = std::nullopt);

}  // namespace acttools
