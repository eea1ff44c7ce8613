#pragma once
// One compiled body that several models bind under keys of their own: a
// track that only empties its object's message box, dropping every message
// unread (so that a box nobody reads does not fill up and refuse the
// messages that matter elsewhere).

#include <cstdint>

// Key of the hero's track with this body (its entry 417). The data gives
// this entry no key of its own; the key table records this one.
constexpr uint32_t AI_C_Key_HeroDropMessages = 0x33001417u;

// Track function: takes the newest message out of the running object's box
// until the box is empty; returns 1000. An object without a box has nothing
// to drop.
int32_t AI_trk_DropMessages();
