/*
 * Builds the global engine state for each test and takes it down again in an order that leaves no
 * pointer to freed memory. Worlds from NewWorld and objects from Boxed are recorded as they are
 * made, and TearDown frees the objects before the worlds that held them. Time stands still unless
 * a test calls SetClockUs.
 */
#pragma once
// Script-service tests: objects of a small world with message boxes and
// script instances of the interpreter tests' model, a clock the test sets
// (TIM_gull_CurrentTime in microseconds), and fatal errors that throw.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PCtimer.h"
#include "ScriptRun/ScriptRunFixture.h"

namespace services {

using scriptrun::FatalOf;
using scriptrun::TopFloat;
using scriptrun::TopInt;
using scriptrun::TopType;

class ServicesTest : public scriptrun::ScriptRunTest {
protected:
    void SetUp() override {
        ScriptRunTest::SetUp();
        // The tables, the registry and the world module must exist before NewWorld, which pushes
        // into the world table.
        LOA_InitTables();
        TAB_InitRegistry();
        WOR_InitModule();
        AI_CreateTimedMessageList();
        AI_ResetScriptClock();
        AI_ClearSaveBuffer();
        AI_FACTFreeAll(1);
        // The clock variables are global, so they are zeroed or a test would start at the time the
        // last one set.
        TIM_gull_CurrentTime = 0;
        TIM_gf_CurrentTime = 0.0f;
        TIM_gll_GameTimeBase = 0;
        TIM_gll_GameTimeStart = 0;
        world = NewWorld();
        object->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        // This object belongs to the base fixture and is not in placed_, so TearDown takes it out
        // of the world separately.
        OBJ_AddToWorld(world, object, 0);
    }

    void TearDown() override {
        AI_FACTFreeAll(1);
        for (auto& [w, o] : placed_) {
            AI_Instance* i = o->pst_Extended ? o->pst_Extended->pst_Ai : nullptr;
            if (i) {
                // The link is cut before the instance is freed, so that removing the object cannot
                // reach freed memory.
                o->pst_Extended->pst_Ai = nullptr;
                scriptrun::FreeInstance(i);
            }
            OBJ_RemoveFromWorld(w, o);
            OBJ_GameObject_Remove(o, 0);
        }
        OBJ_RemoveFromWorld(world, object);
        for (WOR_tdst_World* w : worlds_) {
            // The world leaves the table before it is destroyed, so the table holds no dangling
            // entry.
            TAB_PFTableRemove(&WOR_gst_WorldTable, w);
            WOR_World_Destroy(w);
        }
        AI_DestroyTimedMessageList();
        AI_ResetScriptClock();
        WOR_CloseModule();
        LOA_FreeTables();
        TAB_CloseRegistry();
        // These globals may still point at objects removed above.
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
        ScriptRunTest::TearDown();
    }

    WOR_tdst_World* NewWorld() {
        WOR_tdst_World* w = WOR_World_Create();
        WOR_InitObjectTables(w, 16, 1);
        // Being in the active world table is what lets a broadcast find the world's objects.
        TAB_PushPair(&WOR_gst_WorldTable, w, WOR_C_WorldTableActive);
        worlds_.push_back(w);
        return w;
    }

    // A live object of the world with a message box and a script instance.
    OBJ_tdst_GameObject* Boxed(WOR_tdst_World* w = nullptr, uint32_t identity = 0) {
        // The identity argument can only add bits; a test that wants one gone clears it
        // afterwards.
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Msg |
                                                       OBJ_C_IdentityFlag_AI | identity);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        o->pst_Extended->pst_Ai = scriptrun::NewInstance(model);
        OBJ_AddToWorld(w ? w : world, o, 0);
        placed_.push_back({w ? w : world, o});
        return o;
    }

    static void SetClockUs(uint64_t us) {
        // Both clocks are set together so that they agree: 500000 gives 0.5 seconds. The integer
        // stays exact where the float rounds.
        TIM_gull_CurrentTime = us;
        TIM_gf_CurrentTime = static_cast<float>(us) * 0.000001f;
    }

    static AI_Message Typed(int32_t type, int32_t id = 0) {
        // Zero initialisation leaves the sender null, which makes a send fill in the current
        // object.
        AI_Message m{};
        m.i_Type = type;
        m.i_Id = id;
        return m;
    }

    WOR_tdst_World* world = nullptr;

private:
    std::vector<WOR_tdst_World*> worlds_;
    // Each object is kept with its world, because removal needs the world it was added to.
    std::vector<std::pair<WOR_tdst_World*, OBJ_tdst_GameObject*>> placed_;
};

}  // namespace services
