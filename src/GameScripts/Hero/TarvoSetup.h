#pragma once
// Preparing the hero when a world with him loads: his dynamics, zones, bone
// objects, starting values and fight tables, the progress kept in his
// factory entry, then his accessories, weapons, registrations with the
// managers and his three running tracks.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Track function of the set-up; returns 1000.
int32_t Tarvo_trk_ModelSetup();
// Track function of the start; returns 1000 (his tracks replaced).
int32_t Tarvo_trk_Start();

// Reads his life, time powers, weapon and checkpoint value from his factory
// entry (mk_FactoryKey); a key of -1, or one that cannot be selected,
// keeps the starting values. Every field read is held within its range.
void Tarvo_fn_LoadStateFromFactory(OBJ_tdst_GameObject* o);

// The fields of the packed time-power word (factory value 2), each held
// within its range, for the reader and its tests.
struct Tarvo_tdst_TimePowerWord {
    int32_t i_ChargeFill, i_Charges, i_MaxCharges, i_Units, i_MaxUnits, i_UnitFill, i_WeaponIndex;
};
Tarvo_tdst_TimePowerWord Tarvo_UnpackTimePowerWord(int32_t word);
