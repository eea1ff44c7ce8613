#pragma once
// The companion's five order slots (order objects of the order layout, the
// highest priority carried out), her per-frame upkeep and the track that
// plays an order's action with its time-scale modes. Procedures take her
// object first and run on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

void Nalith_fn_UpdateOrders(OBJ_tdst_GameObject* companion);
void Nalith_fn_iSelectOrder(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_ReleaseFinishedOrders(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_ApplyOrder(OBJ_tdst_GameObject* companion, int32_t index);
void Nalith_fn_ApplyGoToOrder(OBJ_tdst_GameObject* companion, int32_t index);
void Nalith_fn_ApplyInteractionOrder(OBJ_tdst_GameObject* companion, int32_t index);
void Nalith_fn_ApplyFollowOrder(OBJ_tdst_GameObject* companion, int32_t index);
void Nalith_fn_ApplyGoAndFaceOrder(OBJ_tdst_GameObject* companion, int32_t index);
void Nalith_fn_ApplyActionOrder(OBJ_tdst_GameObject* companion, int32_t index);
void Nalith_fn_DropOrderObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o);

int32_t Nalith_trk_Upkeep();
int32_t Nalith_trk_OrderAction();

// The time scale of an order action at the fraction t (0..1) of its length:
// mode 1 constant f, mode 2 a ramp to f, mode 3 up to f at p and back to 1
// at q; 1 for any other mode.
float Nalith_OrderTimeScale(int32_t mode, float f, float t, float p, float q);
