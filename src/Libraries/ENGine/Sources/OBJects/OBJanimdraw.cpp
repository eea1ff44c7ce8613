/*
 * Hands an animated object to the animation code for an extra draw; both functions return without
 * effect for a null object or one that has no animation data.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJanimdraw.h"

#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

void OBJ_ResetAnimation(OBJ_tdst_GameObject* o) {
    if (!o || !OBJ_pst_GetAnimData(o)) return;
    ANI_ResetAnimation(o);
}

void OBJ_RegisterGraphicObjects(OBJ_tdst_GameObject* o) {
    if (!o || !OBJ_pst_GetAnimData(o)) return;
    AI_RunEventCallbacks(o, 0);
    ANI_DrawSkeletonBones(o);
    AI_RunEventCallbacks(o, 1);
}
