#include "Interim/LevelHooks.h"

// ---- heropad54
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void LevelObject_fn_fGetObjectState(OBJ_tdst_GameObject* object, float* state) {
    Interim_StandInRecord("LevelObject_fn_fGetObjectState", {Interim_StandInObject(object)});
    *state = Interim_StandInAnswerFloat("LevelObject_fn_fGetObjectState", 0);
}

// ------------------------------------------------------------------ herozones54
void IO_Box_fn_StartPushed(OBJ_tdst_GameObject* box, const MATH_tdst_Vector* direction) {
    Interim_StandInRecord("IO_Box_fn_StartPushed",
                          {Interim_StandInObject(box), direction->x, direction->y, direction->z});
}

void IO_Box_fn_iGetGrabSoundEvent(OBJ_tdst_GameObject* box, int32_t* event) {
    Interim_StandInRecord("IO_Box_fn_iGetGrabSoundEvent", {Interim_StandInObject(box)});
    *event = Interim_StandInAnswerInt("IO_Box_fn_iGetGrabSoundEvent", 0);
}

void IO_Box_fn_iGetLoopSoundEvent(OBJ_tdst_GameObject* box, int32_t* event) {
    Interim_StandInRecord("IO_Box_fn_iGetLoopSoundEvent", {Interim_StandInObject(box)});
    *event = Interim_StandInAnswerInt("IO_Box_fn_iGetLoopSoundEvent", 0);
}

void IO_Box_fn_iGetStartSoundEvent(OBJ_tdst_GameObject* box, int32_t* event) {
    Interim_StandInRecord("IO_Box_fn_iGetStartSoundEvent", {Interim_StandInObject(box)});
    *event = Interim_StandInAnswerInt("IO_Box_fn_iGetStartSoundEvent", 0);
}

void LevelObject_fn_fTakeReserve(OBJ_tdst_GameObject* source, float* taken, float amount) {
    Interim_StandInRecord("LevelObject_fn_fTakeReserve", {Interim_StandInObject(source), amount});
    *taken = Interim_StandInAnswerFloat("LevelObject_fn_fTakeReserve", 0);
}

void LevelObject_fn_fGetReserve(OBJ_tdst_GameObject* source, float* reserve) {
    Interim_StandInRecord("LevelObject_fn_fGetReserve", {Interim_StandInObject(source)});
    *reserve = Interim_StandInAnswerFloat("LevelObject_fn_fGetReserve", 0);
}

// ------------------------------------------------------------------ enemy59a
#include "Libraries/AIinterp/Sources/AIstruct.h"

void fn_GetVolumeHitMessage(OBJ_tdst_GameObject* trap, AI_Message* out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("fn_GetVolumeHitMessage", {Interim_StandInObject(trap), Interim_StandInObject(actor)});
    *out = AI_Message{};
    out->i_Type = 1;
    out->i_Id = Interim_StandInAnswerInt("fn_GetVolumeHitMessage", 0);
}

// ------------------------------------------------------------------ hero55air, hero55loco
void SwingPole_fn_SetGrabType(OBJ_tdst_GameObject* pole, int32_t type) {
    Interim_StandInRecord("SwingPole_fn_SetGrabType", {Interim_StandInObject(pole), double(type)});
}

void SwingPole_fn_UpdateSwing(OBJ_tdst_GameObject* pole, const MATH_tdst_Vector* point) {
    Interim_StandInRecord("SwingPole_fn_UpdateSwing", {Interim_StandInObject(pole), point->x, point->y, point->z});
}

void SwingPole_fn_StartSwing(OBJ_tdst_GameObject* pole) {
    Interim_StandInRecord("SwingPole_fn_StartSwing", {Interim_StandInObject(pole)});
}

void IO_RotatingLever_fn_Release(OBJ_tdst_GameObject* lever, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("IO_RotatingLever_fn_Release", {Interim_StandInObject(lever), Interim_StandInObject(actor)});
}

void ObjectRegistry_fn_oFindTouching(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** found,
                                     OBJ_tdst_GameObject* actor, float distance) {
    Interim_StandInRecord("ObjectRegistry_fn_oFindTouching",
                          {Interim_StandInObject(registry), Interim_StandInObject(actor), distance});
    *found = Interim_StandInAnswerObject("ObjectRegistry_fn_oFindTouching", 0);
}

void ObjectRegistry_fn_iGetIdOfObject(OBJ_tdst_GameObject* registry, int32_t* kind, OBJ_tdst_GameObject* object) {
    Interim_StandInRecord("ObjectRegistry_fn_iGetIdOfObject",
                          {Interim_StandInObject(registry), Interim_StandInObject(object)});
    *kind = Interim_StandInAnswerInt("ObjectRegistry_fn_iGetIdOfObject", 0);
}

void ObjectRegistry_fn_vGetGrabPoint(OBJ_tdst_GameObject* registry, MATH_tdst_Vector* point) {
    Interim_StandInRecord("ObjectRegistry_fn_vGetGrabPoint", {Interim_StandInObject(registry)});
    const char* name = "ObjectRegistry_fn_vGetGrabPoint";
    *point = {Interim_StandInAnswerFloat(name, 0), Interim_StandInAnswerFloat(name, 1),
              Interim_StandInAnswerFloat(name, 2)};
}

void ObjectRegistry_fn_vGetGrabDirection(OBJ_tdst_GameObject* registry, MATH_tdst_Vector* direction) {
    Interim_StandInRecord("ObjectRegistry_fn_vGetGrabDirection", {Interim_StandInObject(registry)});
    const char* name = "ObjectRegistry_fn_vGetGrabDirection";
    *direction = {Interim_StandInAnswerFloat(name, 0), Interim_StandInAnswerFloat(name, 1, 1.0f),
                  Interim_StandInAnswerFloat(name, 2)};
}

void EventObject_fn_CheckLength(OBJ_tdst_GameObject* object, float* length) {
    Interim_StandInRecord("EventObject_fn_CheckLength", {Interim_StandInObject(object)});
    *length = Interim_StandInAnswerFloat("EventObject_fn_CheckLength", 0);
}

void LevelObject_fn_Wake(OBJ_tdst_GameObject* object) {
    Interim_StandInRecord("LevelObject_fn_Wake", {Interim_StandInObject(object)});
}

// ------------------------------------------------------------------ level63
void GP13_MoonRods_fn_OnLeverAtLimit(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* lever) {
    Interim_StandInRecord("GP13_MoonRods_fn_OnLeverAtLimit", {Interim_StandInObject(puzzle), Interim_StandInObject(lever)});
}

// ------------------------------------------------------------------ hero61
void IO_Destructible_fn_iGetMinWeapon(OBJ_tdst_GameObject* object, int32_t* out) {
    Interim_StandInRecord("IO_Destructible_fn_iGetMinWeapon", {Interim_StandInObject(object)});
    *out = Interim_StandInAnswerInt("IO_Destructible_fn_iGetMinWeapon", 0);
}

// ------------------------------------------------------------------ hero61c
void ObjectRegistry_fn_HitObjectsAlongPath(OBJ_tdst_GameObject* registry, const MATH_tdst_Vector* from,
                                           const MATH_tdst_Vector* to) {
    Interim_StandInRecord("ObjectRegistry_fn_HitObjectsAlongPath",
                          {Interim_StandInObject(registry), from->x, from->y, from->z, to->x, to->y, to->z});
}
