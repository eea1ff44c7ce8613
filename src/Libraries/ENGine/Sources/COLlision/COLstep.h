#pragma once
// The world collision step: once per world frame, after the dynamics step,
// the zones of moving objects are tested against the cobs of their broad-
// phase partners; every contact becomes a report; the reports are reduced to
// one ground and one other contact per object and applied, with up to six
// extra passes over the objects that ask for another look, and a fall-back to
// the previous position for those that still ask. Main thread only, through
// the shared collision context.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

// Extra passes of one step.
constexpr uint8_t COL_C_ExtraPasses = 6;

void COL_WorldCollisionStep(WOR_tdst_World* world);
// The same for one object of the current world; its reports follow the ones
// already there.
void COL_ObjectCollisionStep(OBJ_tdst_GameObject* o);
// Grows the boxes of the table's box-volume objects to cover their move.
void COL_PrepareCollisionObjects(TAB_tdst_PFTable* table);
void COL_DetectWorldCollisions(WOR_tdst_World* world);
void COL_ReduceReports(COL_tdst_Context* ctx);
int COL_MirrorReport(COL_tdst_Report* report, COL_tdst_Context* ctx);
void COL_ApplyReports(COL_tdst_Context* ctx);
void COL_StorePreviousMatrices(WOR_tdst_World* world);
