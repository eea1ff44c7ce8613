#include "Interim/LevelHooks.h"


// ---- heropad54
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void ObjectRegistry_fn_oFindBest(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** best, int32_t filters,
                                 int32_t kind, const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction,
                                 float distance, float cosine, float height_min, float height_max) {
    Interim_StandInRecord("ObjectRegistry_fn_oFindBest",
                          {Interim_StandInObject(registry), double(filters), double(kind), position->x, position->y,
                           position->z, direction->x, direction->y, direction->z, distance, cosine, height_min,
                           height_max});
    *best = Interim_StandInAnswerObject("ObjectRegistry_fn_oFindBest", 0);
}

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

// ------------------------------------------------------------------ hero55air
void SwingPole_fn_SetGrabType(OBJ_tdst_GameObject* pole, int32_t type) {
    Interim_StandInRecord("SwingPole_fn_SetGrabType", {Interim_StandInObject(pole), double(type)});
}

void SwingPole_fn_UpdateSwing(OBJ_tdst_GameObject* pole, const MATH_tdst_Vector* point) {
    Interim_StandInRecord("SwingPole_fn_UpdateSwing", {Interim_StandInObject(pole), point->x, point->y, point->z});
}
