// The camera's time scale and real frame time, showing and hiding the
// player, and the requests other models make of the camera.

#include "GameScripts/Camera/CAMcameraTime.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "PlaceFixture.h"

namespace {

using namespace camplace;

// Checks camera functions by what they leave in named model variables, the global time scale and
// the hidden state of objects. Each test starts with LoadTime, which builds a world of a camera, a
// player with the objects tied to him, and a director, then keeps the director's pointer for
// Effect and Forget. A test then sets variables by name, calls the camera function and reads the
// results back. The slow-motion test also clears the director's owner between calls, so that a
// fresh report can be told from an old one.
class Time : public CameraProcedures {
protected:
    void LoadTime() {
        AddCamera({0, 0, 5});
        // The carried items come before the player because their keys are printed into his initial
        // values below.
        const uint32_t a = AddPlain("CarriedA", {1, 0, 0});
        const uint32_t b = AddPlain("CarriedB", {2, 0, 0});
        char carried_a[48], carried_b[48];
        std::snprintf(carried_a, sizeof carried_a, "mk_CarriedItemA 0x%08X", a);
        std::snprintf(carried_b, sizeof carried_b, "mk_CarriedItemB 0x%08X", b);
        // His weapons, both allowed by his equipment.
        char sword[48], second[48];
        std::snprintf(sword, sizeof sword, "mo_Sword 0x%08X", AddPlain("Sword", {0, 3, 1}));
        std::snprintf(second, sizeof second, "mo_SecondWeapon 0x%08X", AddPlain("SecondWeapon", {0, 3, 1}));
        AddPlain("SecondWeaponLight", {0, 3, 1}, kSecondWeaponLightKey);
        // He refers to both carried items but only the flag for A is set, which is why the
        // visibility test can expect B to be left alone.
        AddPlayer({0, 3, 0}, {"mi_AttachedItemLevel 1", "mi_HasCarriedItemA 1", carried_a, carried_b, sword, second,
                              "mb_SwordButtonAllowed 2", "mb_SwordDrawAllowed 1"});
        scriptmodel::ModelObject d;
        d.name = "Director";
        d.layout = "ActorDirector";
        d.key = kDirectorKey;
        Add(d);
        AddPlain("AttachedItem", {0, 0, 0}, kAttachedItemKey);
        AddPlain("WithPlayerA", {0, 0, 0}, kWithPlayerAKey);
        AddPlain("WithPlayerB", {0, 0, 0}, kWithPlayerBKey);
        // A fatal failure inside a called function returns from that function only, so the wrapper
        // is needed here and around LoadTime in each test.
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        director = Object(kDirectorKey);
        ASSERT_NE(director, nullptr);
    }
    // The hold mode's function as loaded with the camera.
    static AI_Function* HoldTrack() {
        const uint32_t address = AI_ResolveKey(AI_C_Type_Function, kHoldKey);
        // A key that comes back unchanged, or as all ones, counts as unresolved and gives null
        // instead of a bad address.
        if (address == kHoldKey || address == 0xFFFFFFFFu) return nullptr;
        return static_cast<AI_Function*>(plat::FromEngineAddress(address));
    }
    // The owner and level of the time effect the director keeps.
    std::pair<OBJ_tdst_GameObject*, float> Effect() const {
        return {GetObject(director, "mk_TimeEffectOwner"), GetFloat(director, "mf_TimeEffectLevel")};
    }
    // Another owner, so that a new report to the director shows.
    void Forget() { SetObject(director, "mk_TimeEffectOwner", nullptr); }
    // Null until LoadTime has run, so Effect and Forget may be used only after it.
    OBJ_tdst_GameObject* director = nullptr;
};

TEST_F(Time, SlowMotionGoesThroughTheDirectorOnceAndBackThroughThePlayer) {
    ASSERT_NO_FATAL_FAILURE(LoadTime());
    using Owned = std::pair<OBJ_tdst_GameObject*, float>;
    Camera_fn_SetTimeScale(camera, 0.5f, 1);
    EXPECT_EQ(Effect(), Owned(camera, 1.0f));
    Forget();
    // Asking for 0.5 again must not report: the owner stays null as Forget left it, while the
    // level is still 1 because Forget clears the owner alone.
    Camera_fn_SetTimeScale(camera, 0.5f, 1);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 0.5f);
    EXPECT_EQ(Effect(), Owned(nullptr, 1.0f)) << "told once";
    // Back to 1 from below: the director hears the end, and the player's
    // cancel procedure (which tells the director too) restores the scale.
    Camera_fn_SetTimeScale(camera, 1.0f, 1);
    EXPECT_EQ(Effect(), Owned(player, 0.0f));
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 1.0f);
    // From a fast clock the scale is set directly.
    Forget();
    Camera_fn_SetTimeScale(camera, 2.0f, 0);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 2.0f);
    // Going from 2 to 1 leaves the owner null; the level of 0 is what the earlier cancel wrote.
    Camera_fn_SetTimeScale(camera, 1.0f, 0);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 1.0f);
    EXPECT_EQ(Effect(), Owned(nullptr, 0.0f)) << "no cancel from a fast clock";
    // A slower scale below 1 reports again and is stored.
    Camera_fn_SetTimeScale(camera, 0.8f, 0);
    EXPECT_EQ(Effect(), Owned(camera, 1.0f));
    Forget();
    // Unlike the repeated 0.5 above, going from 0.8 to 0.25 is a change within slow motion, so the
    // camera becomes the owner again.
    Camera_fn_SetTimeScale(camera, 0.25f, 0);
    EXPECT_EQ(Effect(), Owned(camera, 1.0f));
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 0.25f);
}

TEST_F(Time, EndingTheTimeEffectFreesTheCamera) {
    ASSERT_NO_FATAL_FAILURE(LoadTime());
    Camera_fn_SetTimeScale(camera, 0.5f, 0);
    SetInt(camera, "mi_TimeEffectFree", 0);
    SetInt(camera, "mi_TimeEffectCause", 3);
    // Starts at a value that is neither answer, so a call that wrote nothing would fail the check.
    int32_t held = -1;
    Camera_fn_bTimeEffectHeld(camera, &held);
    EXPECT_EQ(held, 1);
    Camera_fn_EndTimeEffect(camera);
    // The variable still holds 1 from the first call, so a 0 can only come from this one.
    Camera_fn_bTimeEffectHeld(camera, &held);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(GetInt(camera, "mi_TimeEffectCause"), 0);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 1.0f);
    // The player's cancel procedure ran: it told the director.
    EXPECT_EQ(Effect(), (std::pair<OBJ_tdst_GameObject*, float>(player, 0.0f)));
}

TEST_F(Time, RealFrameTime) {
    ASSERT_NO_FATAL_FAILURE(LoadTime());
    SetFrameTime(0.02f);
    const struct {
        // The real time is the frame time divided by the scale: 0.02 / 0.5 = 0.04 and 0.02 / 2 =
        // 0.01. A scale of zero or below is not divided by and gives 0.02 back.
        float scale, real;
    } cases[] = {{1.0f, 0.02f}, {0.5f, 0.04f}, {2.0f, 0.01f}, {0.0f, 0.02f}, {-1.0f, 0.02f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        AI_EvalFunc_TIMEScaleSet_C(c.scale);
        float real = -1;
        Camera_fn_fGetRealFrameTime(camera, &real);
        EXPECT_FLOAT_EQ(real, c.real);
    }
}

TEST_F(Time, ThePlayerIsHiddenAndShownWithWhatGoesWithHim) {
    ASSERT_NO_FATAL_FAILURE(LoadTime());
    OBJ_tdst_GameObject* with[] = {player,           Object(kAttachedItemKey), Object("CarriedA"),
                                   Object(kWithPlayerAKey), Object(kWithPlayerBKey), Object("Sword"),
                                   Object("SecondWeapon"), Object(kSecondWeaponLightKey)};
    OBJ_tdst_GameObject* carried_b = Object("CarriedB");  // he does not carry it now
    // Hiding comes first so that the second pass has hidden objects to show.
    for (int show : {0, 1}) {
        SCOPED_TRACE(show);
        // Set again on each pass because both hiding and showing must clear it.
        SetInt(camera, "mi_PlayerHiddenClose", 1);
        Camera_fn_SetPlayerVisible(camera, show);
        EXPECT_EQ(GetInt(camera, "mi_PlayerHiddenClose"), 0);
        for (OBJ_tdst_GameObject* o : with) EXPECT_EQ(Hidden(o), show == 0);
        EXPECT_FALSE(Hidden(carried_b));
    }
    // Shown again, a weapon his equipment does not allow stays away.
    SetInt(player, "mb_SwordDrawAllowed", 0);
    // The draw flag governs the second weapon and its light, while the sword follows the button
    // flag, whose value of 2 counts as allowed.
    Camera_fn_SetPlayerVisible(camera, 0);
    Camera_fn_SetPlayerVisible(camera, 1);
    EXPECT_FALSE(Hidden(player));
    EXPECT_FALSE(Hidden(Object("Sword")));
    EXPECT_TRUE(Hidden(Object("SecondWeapon")));
    EXPECT_TRUE(Hidden(Object(kSecondWeaponLightKey)));
    SetInt(player, "mb_SwordButtonAllowed", 0);
    // The sword is visible at this point, so the call that shows the player must itself hide a
    // weapon that is not allowed.
    Camera_fn_SetPlayerVisible(camera, 1);
    EXPECT_TRUE(Hidden(Object("Sword")));
    // Without an item level the attached item stays as it is.
    SetInt(player, "mi_AttachedItemLevel", 0);
    // The attached item was shown by the call before, so it stays visible while the player is
    // hidden.
    Camera_fn_SetPlayerVisible(camera, 0);
    EXPECT_FALSE(Hidden(Object(kAttachedItemKey)));
    EXPECT_TRUE(Hidden(player));
}

TEST_F(Time, UsingThePlayersPointStartsABlendOnAChangeOnly) {
    ASSERT_NO_FATAL_FAILURE(LoadTime());
    Camera_fn_SetUsePlayerPoint(camera, 1);
    EXPECT_EQ(GetInt(camera, "mi_UsePlayerPoint"), 1);
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 1);
    EXPECT_EQ(GetFloat(camera, "mf_BlendProgress"), 0.1f);
    // Cleared by hand so that a blend restarted by the repeated request would show.
    SetInt(camera, "mi_BlendActive", 0);
    Camera_fn_SetUsePlayerPoint(camera, 1);
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 0);
    Camera_fn_SetUsePlayerPoint(camera, 0);
    EXPECT_EQ(GetInt(camera, "mi_UsePlayerPoint"), 0);
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 1);
}

TEST_F(Time, Requests) {
    ASSERT_NO_FATAL_FAILURE(LoadTime());
    // The hold mode on track 2 refuses a sequence.
    const struct {
        int32_t kind;
        bool hold;
        int32_t request;
    } sequences[] = {{10, false, 1}, {10, true, 0}, {8, false, 0}};
    for (const auto& c : sequences) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.hold);
        SetInt(camera, "mi_SequenceRequest", 0);
        SetInt(camera, "mi_SequenceKind", 0);
        AI_Instance* cam = InstanceOf(camera);
        // With a null here the hold case would silently become the same as the free one.
        ASSERT_NE(HoldTrack(), nullptr);
        cam->apst_Tracks[2] = c.hold ? HoldTrack() : nullptr;
        Camera_fn_RequestSequence(camera, c.kind);
        EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), c.request);
        EXPECT_EQ(GetInt(camera, "mi_SequenceKind"), c.request ? 10 : 0);
    }
    // Keeps the trap request free of the hold whatever the order of the cases above.
    InstanceOf(camera)->apst_Tracks[2] = nullptr;
    SetInt(camera, "mi_SequenceRequest", 0);
    Camera_fn_RequestTrapSequence(camera);
    // The last case was refused and left the kind at 0, so the 10 comes from the trap request.
    EXPECT_EQ(GetInt(camera, "mi_SequenceKind"), 10);

    const struct {
        int32_t which, a, b;
    } requests[] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 0}, {-1, 0, 0}};
    for (const auto& r : requests) {
        SCOPED_TRACE(r.which);
        SetInt(camera, "mi_PlayerRequestA", 0);
        SetInt(camera, "mi_PlayerRequestB", 0);
        Camera_fn_SetPlayerRequest(camera, r.which);
        EXPECT_EQ(GetInt(camera, "mi_PlayerRequestA"), r.a);
        EXPECT_EQ(GetInt(camera, "mi_PlayerRequestB"), r.b);
    }

    Camera_fn_ForceNextShot(camera);
    EXPECT_EQ(GetInt(camera, "mi_ForceShot"), 1);
}

}  // namespace
