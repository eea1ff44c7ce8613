#pragma once
// The hero in the air (track 2 in behaviour state 4, entry 363): the fall
// and its apex, catching poles, columns and ledges on the way, the wall
// kick, and the landing by fall height (roll, hard landing, death fall,
// attack landings, back to movement). Main thread only.

#include <cstdint>

int32_t Tarvo_trk_Airborne();
// Another name of the same track.
inline int32_t Tarvo_trk_Fall() { return Tarvo_trk_Airborne(); }
