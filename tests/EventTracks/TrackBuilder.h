#pragma once
// Event-track data built in engine memory the way the loader lays it out
// (the events' data first, then the events), so that the player and the
// track functions can be driven without files.

#include <cstring>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "script/NodeAssembler.h"

namespace eventtest {

struct Ev {
    uint16_t frames = 0;
    uint16_t flags = 0;
    uint16_t key = 0;             // key type word (type 0x0080)
    std::vector<float> floats;    // key payload
    std::vector<uint8_t> bytes;   // key payload given as bytes (when no floats)
    std::string nodes;            // script events (type 0x0040), assembler text
};

struct Tr {
    uint16_t flags = EVE_C_Track_RunningInit;
    uint16_t bone = 0xFFFF;
    OBJ_tdst_GameObject* go = nullptr;
    std::vector<Ev> events;
};

inline Ev Key(uint16_t frames, uint16_t key, std::vector<float> floats, uint16_t flags = EVE_C_EventType_Keys) {
    Ev e;
    e.frames = frames;
    e.flags = flags;
    e.key = key;
    e.floats = std::move(floats);
    return e;
}
inline Ev Plain(uint16_t frames, uint16_t flags = 0) {
    Ev e;
    e.frames = frames;
    e.flags = flags;
    return e;
}
inline Ev Script(uint16_t frames, std::string nodes, uint16_t flags = EVE_C_EventType_Nodes) {
    Ev e;
    e.frames = frames;
    e.flags = flags;
    e.nodes = std::move(nodes);
    return e;
}

// Shared data of the tracks (reference count 1), resolved: script nodes
// converted.
inline EVE_TrackData* Build(const std::vector<Tr>& tracks) {
    auto* data = OBJ_New<EVE_TrackData>();
    data->l_NbRefs = 1;
    data->uw_NumTracks = static_cast<uint16_t>(tracks.size());
    data->pst_AllTracks = OBJ_NewArray<EVE_Track>(tracks.size() ? tracks.size() : 1);
    for (size_t k = 0; k < tracks.size(); ++k) {
        const Tr& desc = tracks[k];
        EVE_Track& t = data->pst_AllTracks[k];
        t.uw_Flags = desc.flags;
        t.uw_Gizmo = desc.bone;
        t.pst_GO = desc.go;
        t.uw_NumEvents = static_cast<uint16_t>(desc.events.size());
        std::vector<std::vector<uint8_t>> blocks;
        size_t used = 0;
        for (const Ev& e : desc.events) {
            std::vector<uint8_t> b;
            if (!e.nodes.empty()) {
                const auto nodes = scripttools::Assemble(e.nodes);
                const uint16_t header[2] = {static_cast<uint16_t>(4 + 8 * nodes.size()), 0};
                b.resize(4 + 8 * nodes.size());
                std::memcpy(b.data(), header, 4);
                std::memcpy(b.data() + 4, nodes.data(), 8 * nodes.size());
                t.uw_Flags |= EVE_C_Track_HasReferences;
            } else if ((e.flags & EVE_C_EventTypeMask) == EVE_C_EventType_Keys) {
                const size_t n = e.floats.empty() ? e.bytes.size() : 4 * e.floats.size();
                const uint16_t header[2] = {static_cast<uint16_t>(4 + n), e.key};
                b.resize(4 + n);
                std::memcpy(b.data(), header, 4);
                if (!e.floats.empty()) {
                    std::memcpy(b.data() + 4, e.floats.data(), n);
                } else if (n) {
                    std::memcpy(b.data() + 4, e.bytes.data(), n);
                }
            }
            used += (b.size() + 7) & ~size_t{7};
            blocks.push_back(std::move(b));
        }
        const size_t events_at = (used + 7) & ~size_t{7};
        auto* block = static_cast<uint8_t*>(OBJ_p_AllocZero(events_at + desc.events.size() * sizeof(EVE_Event) + 8));
        t.p_DataBlock = block;
        t.pst_AllEvents = reinterpret_cast<EVE_Event*>(block + events_at);
        size_t at = 0;
        for (size_t i = 0; i < desc.events.size(); ++i) {
            EVE_Event& e = t.pst_AllEvents[i];
            e.uw_NumFrames = desc.events[i].frames;
            e.uw_Flags = desc.events[i].flags;
            if (!blocks[i].empty()) {
                std::memcpy(block + at, blocks[i].data(), blocks[i].size());
                e.ul_Data = reinterpret_cast<uintptr_t>(block + at);
                at += (blocks[i].size() + 7) & ~size_t{7};
            }
        }
    }
    EVE_TrackListLoadShared(data);
    return data;
}

// Gives the object (an extended record needed) the data as its list:
// states allocated and every track reset.
inline EVE_TrackList* Attach(OBJ_tdst_GameObject* o, EVE_TrackData* data) {
    EVE_AllocObjectTrackList(o);
    EVE_TrackList* list = o->pst_Extended->pst_Events;
    EVE_FreeTrackData(list->pst_SharedData);
    list->pst_SharedData = data;
    EVE_TrackListSetData(list, data);
    EVE_TrackListResetAll(list);
    return list;
}

}  // namespace eventtest
