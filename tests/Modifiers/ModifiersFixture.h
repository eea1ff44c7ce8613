#pragma once
// Modifier tests: chains are built with the modifier writers and read by the
// chain loader from memory, or carried by game-object files in an archive.
// The type table is filled for every test.

#include <gtest/gtest.h>

#include <vector>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "ModifierWriter.h"
#include "Worlds/WorldsFixture.h"

namespace mdftest {

using Bytes = std::vector<uint8_t>;
using worldtools::Form;

// Makes the loaders read as from a speed-mode stream while it lives.
class StreamForm {
public:
    explicit StreamForm(bool on) : on_(on) {
        if (!on_) return;
        saved_loading_ = LOA_gb_DynamicLoading;
        saved_state_ = BIG_gi_SpeedModeState;
        LOA_gb_DynamicLoading = 1;
        BIG_gi_SpeedModeState = BIG_C_SpeedModeReading;
    }
    ~StreamForm() {
        if (!on_) return;
        LOA_gb_DynamicLoading = saved_loading_;
        BIG_gi_SpeedModeState = saved_state_;
    }
    StreamForm(const StreamForm&) = delete;
    StreamForm& operator=(const StreamForm&) = delete;

private:
    bool on_;
    decltype(LOA_gb_DynamicLoading) saved_loading_{};
    int32_t saved_state_ = 0;
};

class ModifiersTest : public worldtest::WorldsTest {
protected:
    void SetUp() override {
        WorldsTest::SetUp();
        MDF_InitTypeTable();
        // Sound off: event ids are kept as read (tests that need it on say so).
        RUXA_gb_SoundOn = 0;
        WindList_Free();
        WindList_Create();
        owner = OBJ_GameObject_Create(0x2000);
    }
    void TearDown() override {
        if (owner) OBJ_GameObject_Remove(owner, 0);
        WindList_Free();
        RUXA_gb_SoundOn = 0;
        WorldsTest::TearDown();
    }

    // Loads a chain of records (with its end word) for the owner; the bytes
    // the loader reports, -1 for a damaged chain.
    int32_t Load(const std::vector<mdftools::Record>& records, Form form = Form::File,
                 MDF_tdst_Modifier** head = nullptr) {
        Bytes chain = mdftools::BuildChain(records, true);
        StreamForm stream(form == Form::Stream);
        MDF_tdst_Modifier* local = nullptr;
        MDF_tdst_Modifier** out = head ? head : &local;
        const int32_t used = MDF_LoadChain(out, chain.data(), static_cast<uint32_t>(chain.size()), 1, owner);
        if (!head) Free(local);
        return used;
    }

    static void Free(MDF_tdst_Modifier* chain) {
        while (chain) {
            MDF_tdst_Modifier* next = chain->pst_Next;
            MDF_Delete(chain);
            chain = next;
        }
    }

    static std::vector<uint32_t> Types(const MDF_tdst_Modifier* chain) {
        std::vector<uint32_t> out;
        for (; chain; chain = chain->pst_Next) out.push_back(chain->pst_Type->ul_Type);
        return out;
    }

    OBJ_tdst_GameObject* owner = nullptr;
};

}  // namespace mdftest
