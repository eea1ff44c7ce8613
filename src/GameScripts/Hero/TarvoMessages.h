#pragma once
// The hero's message track: every frame his box is emptied, newest first,
// and each message goes to the handler of its type (control, hurt, event).
// The control messages save his state and freeze him for cinematics; the
// hurt dispatch decides whether a hurt is taken. Also the packing of his
// saved progress word.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

int32_t Tarvo_trk_Messages();
void Tarvo_fn_ProcessControlMessage(OBJ_tdst_GameObject* hero, int32_t* handled, const AI_Message* message);
void Tarvo_fn_SaveStateToFactory(OBJ_tdst_GameObject* hero);
void Tarvo_ProcessHurtMessages(OBJ_tdst_GameObject* hero, int32_t* hurt, const AI_Message* message);
// The name the other pieces use.
inline void Tarvo_fn_bProcessHurtMessages(OBJ_tdst_GameObject* hero, int32_t* hurt, const AI_Message* message) {
    Tarvo_ProcessHurtMessages(hero, hurt, message);
}

// The saved progress word: each field masked to its width (a value above
// its field's maximum is clamped to it first) and put at its bits, the
// weapon index in 2 of its 3 bits.
struct Tarvo_tdst_ProgressFields {
    int32_t i_ChargeFill, i_Charges, i_MaxCharges, i_Units, i_MaxUnits, i_UnitFill, i_WeaponIndex;
};
int32_t Tarvo_PackProgressWord(const Tarvo_tdst_ProgressFields& f);

// The most messages the track handles in one frame; more (a handler that
// keeps sending him messages) wait for the next frame.
constexpr int32_t Tarvo_C_MaxMessagesPerFrame = 64;
