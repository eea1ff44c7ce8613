#pragma once
// One compiled body that many models bind under keys of their own: a track
// that only enables the running object's message box, so that the object
// receives the messages its other tracks read.

#include <cstdint>

// Keys bound to this body: the activation sounds' second track and the
// checkpoint trigger's second track.
constexpr uint32_t AI_C_Key_ActivationSoundsEnableMessages = 0x0600309Cu;
constexpr uint32_t AI_C_Key_CheckpointTriggerEnableMessages = 0x33001319u;

// Track function: enables the running object's message box; returns 1000.
int32_t AI_trk_EnableMessages();
