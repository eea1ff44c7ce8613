// The binding table: defaults, rebinding, capture, backup and the profile chunk.
#include "Input/InputFixture.h"

using namespace inputtest;

namespace {

// These tests drive the global input manager through its binding table, addressed by action and by
// slot, where a pair names a device and one of its controls. SetUp starts the input system before
// each test, so every test begins with the default bindings. The tests change the table through
// calls or through a loaded chunk, then read it back directly or press injected keys and look at
// the resulting button mask. SetBinding and ClearBinding take the slot before the action, while
// GetBinding and the helper here take the action first.
struct Bindings : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        Start();
    }
    // Folds the bool and the two outputs of GetBinding into one comparable pair. An empty slot and
    // a refused query both give {-1, -1}, which no real pair can equal because device and control
    // are unsigned bytes.
    std::pair<int, int> Binding(uint8_t action, uint8_t slot) {
        uint8_t device = 0, control = 0;
        if (!input.GetBinding(action, slot, device, control)) return {-1, -1};
        return {device, control};
    }
};

// Builds a chunk by hand, so a test can write versions and records that SaveData would not. The
// version takes two bytes and the record count four, low byte first; the 8-byte records follow,
// then the raw four bytes of the float. Two records give 2 + 4 + 16 + 4 = 26 bytes, and version
// 256 starts the chunk with 0, 1.
std::vector<uint8_t> Chunk(uint16_t version, std::vector<std::array<uint8_t, 8>> records, float sensitivity) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8)};
    uint32_t n = static_cast<uint32_t>(records.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    uint8_t f[4];
    std::memcpy(f, &sensitivity, 4);
    out.insert(out.end(), f, f + 4);
    return out;
}

}  // namespace

TEST_F(Bindings, DefaultTable) {
    // A device and control of -1 mark a slot that must be empty. The row {0, 0, 0, 57} reads:
    // action 0, slot 0, keyboard, key 57, which is Space.
    struct Case {
        uint8_t action, slot;
        int device, control;
    } cases[] = {
        {0, 0, 0, 57}, {0, 1, 0, 157}, {2, 0, 1, 0},   {2, 1, -1, -1}, {3, 1, 1, 2},
        {7, 0, 1, 1},  {9, 0, 0, 1},   {9, 1, -1, -1}, {8, 0, -1, -1}, {37, 1, 0, 203},
        {39, 0, 0, 17}, {40, 1, 0, 208}, {45, 0, 0, 42}, {45, 1, 0, 83}, {41, 0, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Binding(c.action, c.slot), std::make_pair(c.device, c.control))
            << int(c.action) << "/" << int(c.slot);
    }
    EXPECT_FLOAT_EQ(input.GetSensitivity(), 0.44f);
    EXPECT_FALSE(input.BindingsChanged());

    // A two-button mouse leaves action 3 the numeric pad 0.
    plat::input::SetMouseButtonCount(2);
    // The button count matters when the defaults are built, so the table has to be built again
    // after the count changes. Slot 1 of action 3 then goes from mouse control 2 to key 82.
    input.SetDefaultBindings();
    EXPECT_EQ(Binding(3, 1), std::make_pair(0, 82));
}

TEST_F(Bindings, BindingAControlMovesItFromItsOldSlot) {
    // Slot 0 of action 10 takes Space, which slot 0 of action 0 held. A control sits in one place
    // only, so the old slot is emptied rather than left as a second binding.
    input.SetBinding(0, 10, 0, kSpace);
    EXPECT_EQ(Binding(0, 0), std::make_pair(-1, -1));
    EXPECT_EQ(Binding(10, 0), std::make_pair(0, int(kSpace)));
    // The slot starts at 9 so that reading 0 afterwards proves FindBinding wrote it.
    uint8_t action = 0, slot = 9;
    ASSERT_TRUE(input.FindBinding(0, kSpace, &action, &slot));
    EXPECT_EQ(action, 10);
    EXPECT_EQ(slot, 0);

    Key(kSpace, true);
    Frame();
    // The mask has one bit per action, and bit 10 is 0x400. Had the old binding survived, bit 0
    // would be set too and the mask would be 0x401.
    EXPECT_EQ(INO_gul_ButtonMask, 0x400u) << "Space now presses action 10 only";
}

TEST_F(Bindings, RefusedPairsBindNothing) {
    struct Case {
        const char* what;
        uint8_t slot, action, device, control;
    } cases[] = {
        {"mouse control 10", 0, 20, 1, 10},
        {"no such controller", 2, 20, 5, 3},
        {"control none", 0, 20, 0, 0xFF},
        {"slot 3", 3, 20, 0, kSpace},
        {"action 46", 0, 46, 0, kSpace},
    };
    for (const auto& c : cases) {
        input.SetBinding(c.slot, c.action, c.device, c.control);
        // All slots of action 20 are checked, since a pair refused for one slot must not land in
        // another either. Action 20 has no default binding, so anything found there came from the
        // call.
        for (uint8_t slot = 0; slot < INO_C_SlotCount; ++slot) {
            EXPECT_EQ(Binding(20, slot), std::make_pair(-1, -1)) << c.what;
        }
    }
    // A refused slot or action leaves the pair where it was.
    EXPECT_EQ(Binding(0, 0), std::make_pair(0, int(kSpace)));
    // 46 is the first number past the last action and 255 the largest a byte can hold. Both must
    // read as zero.
    EXPECT_FLOAT_EQ(input.GetActionValue(46), 0.0f);
    EXPECT_FLOAT_EQ(input.GetActionValue(255), 0.0f);
}

// GetCapturedControl answers 0 while the capture waits, 1 when Escape ended it or none is running,
// 2 for Backspace and 3 for any other captured control. Reading a non-zero answer ends the
// capture, so a second call gives 1 again.
TEST_F(Bindings, CaptureProtocol) {
    uint8_t device = 7, control = 7;
    EXPECT_EQ(input.GetCapturedControl(device, control), 1u) << "no capture running";

    // The lambdas capture nothing, which lets them convert to plain function pointers. They can
    // call Tap and the others because those are static members of the fixture. The two wheel rows
    // show that the sign picks the control and the distance does not: -1 gives 9 and 2 gives 8.
    struct Case {
        void (*act)();
        uint32_t state;
        uint8_t device, control;
    } cases[] = {
        {[] { Tap(kZ); }, 3, 0, kZ},  // pressed and released within one frame
        {[] { Tap(kEsc); }, 1, 0, kEsc},
        {[] { Tap(kBackspace); }, 2, 0, kBackspace},
        {[] { MouseButton(SDL_BUTTON_RIGHT, true); }, 3, 1, 1},
        {[] { Wheel(-1); }, 3, 1, 9},
        {[] { Wheel(2); }, 3, 1, 8},
    };
    for (const auto& c : cases) {
        input.BeginCapture();
        Frame();
        EXPECT_EQ(input.GetCapturedControl(device, control), 0u);
        Tap(kPrint);  // never captured, never ends the capture
        Frame();
        EXPECT_EQ(input.GetCapturedControl(device, control), 0u);
        c.act();
        Frame();
        EXPECT_EQ(input.GetCapturedControl(device, control), c.state) << int(c.control);
        EXPECT_EQ(device, c.device);
        EXPECT_EQ(control, c.control);
        EXPECT_EQ(input.GetCapturedControl(device, control), 1u) << "the capture ended";
        // Lets go of the right button that one case leaves pressed, and the extra frame delivers
        // the release before the next capture begins.
        MouseButton(SDL_BUTTON_RIGHT, false);
        Frame();
    }
}

TEST_F(Bindings, BackupRestoreAndChanges) {
    // One backup serves both restores below: restoring does not use it up, and BindingsChanged
    // reports no difference after it.
    input.BackupBindings();
    input.SetSensitivity(0.5f);
    EXPECT_TRUE(input.BindingsChanged()) << "a change of sensitivity alone";
    input.RestoreBindings();
    EXPECT_FALSE(input.BindingsChanged());
    input.ClearBinding(0, 0);
    EXPECT_TRUE(input.BindingsChanged());
    input.RestoreBindings();
    EXPECT_EQ(Binding(0, 0), std::make_pair(0, int(kSpace)));

    struct Case {
        float given, kept;
    } cases[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {3.0f, 1.0f}};
    // Sensitivity is clamped to the range 0 to 1, and the factor is the clamped value plus one. A
    // given 3.0 is kept as 1.0 and yields a factor of 2.0.
    for (const auto& c : cases) {
        input.SetSensitivity(c.given);
        EXPECT_FLOAT_EQ(input.GetSensitivity(), c.kept);
        EXPECT_FLOAT_EQ(input.GetSensitivityFactor(), c.kept + 1.0f);
    }
}

TEST_F(Bindings, SaveWritesOneRecordPerBoundSlotAndLoadRestoresIt) {
    input.SetBinding(1, 10, 1, 4);
    input.SetSensitivity(0.8f);
    std::vector<uint8_t> saved;
    saved = Save(input);
    ASSERT_GE(saved.size(), 10u);
    // The count sits in bytes 2 to 5, low byte first. The top byte is widened to unsigned before
    // its shift, because a byte promotes to int and a value of 128 or more shifted by 24 would not
    // fit.
    uint32_t count = saved[2] | saved[3] << 8 | saved[4] << 16 | static_cast<uint32_t>(saved[5]) << 24;
    EXPECT_EQ(saved[0] | saved[1] << 8, 256);
    EXPECT_EQ(saved.size(), 6 + 8 * count + 4);
    // The first record is action 0, slot 0, the keyboard's Space.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 6, saved.begin() + 14),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, kSpace}));

    // Puts the defaults back first, so the bindings checked after the load can only have come from
    // the chunk.
    input.SetDefaultBindings();
    Load(input, saved);
    EXPECT_EQ(Binding(10, 1), std::make_pair(1, 4));
    EXPECT_FLOAT_EQ(input.GetSensitivity(), 0.8f);
    std::vector<uint8_t> again;
    again = Save(input);
    // Saving what was just loaded must give the same bytes, which fixes the order of the records
    // as well as their content.
    EXPECT_EQ(again, saved);
}

TEST_F(Bindings, ForeignOrCutChunksGiveTheDefaults) {
    std::vector<std::array<uint8_t, 8>> records = {{10, 0, 0, 0, 0, 0, 0, kZ}, {11, 1, 0, 0, 0, 0, 0, kX}};
    std::vector<uint8_t> good = Chunk(256, records, 0.9f);
    // Six bytes off the end remove the float and the last two bytes of the second record: 26
    // become 20, while the count still promises two records.
    std::vector<uint8_t> cut(good.begin(), good.end() - 6);  // the last record is cut
    std::vector<uint8_t> no_sensitivity(good.begin(), good.end() - 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool defaults;
    } cases[] = {
        {"good", good, false},
        {"version 255", Chunk(255, records, 0.9f), true},
        {"version 257", Chunk(257, records, 0.9f), true},
        {"last record cut", cut, true},
        {"no sensitivity", no_sensitivity, true},
        {"empty", {}, true},
    };
    for (const auto& c : cases) {
        // Binds key 20 to action 20, which neither the defaults nor the records do. If it were
        // still there after the load, the old table would have been kept.
        input.SetBinding(0, 20, 0, 20);  // something that is neither
        Load(input, c.bytes);
        if (c.defaults) {
            EXPECT_EQ(Binding(0, 0), std::make_pair(0, int(kSpace))) << c.what;
            EXPECT_EQ(Binding(10, 0), std::make_pair(0, int(kX))) << c.what;
            EXPECT_FLOAT_EQ(input.GetSensitivity(), 0.44f) << c.what;
        } else {
            // A valid chunk replaces the whole table and is not laid over the defaults. Neither
            // record names action 0, so its default Space is gone.
            EXPECT_EQ(Binding(0, 0), std::make_pair(-1, -1)) << c.what;
            EXPECT_EQ(Binding(10, 0), std::make_pair(0, int(kZ))) << c.what;
            EXPECT_EQ(Binding(11, 1), std::make_pair(0, int(kX))) << c.what;
            EXPECT_FLOAT_EQ(input.GetSensitivity(), 0.9f) << c.what;
        }
        EXPECT_EQ(Binding(20, 0), std::make_pair(-1, -1)) << c.what;
    }
}

// A record with an action or a slot out of range is skipped by itself, and the records after it
// still load. C is bound to action 1 by default, so not finding it also shows that the load did
// not fall back to the defaults.
TEST_F(Bindings, RecordsNamingNoActionOrNoSlotAreDropped) {
    std::vector<uint8_t> bytes = Chunk(256, {{46, 0, 0, 0, 0, 0, 0, kZ}, {200, 1, 1, 0, 0, 0, 0, 3},
                                             {5, 7, 0, 0, 0, 0, 0, kC}, {6, 0, 0, 0, 0, 0, 0, kR}},
                                       0.5f);
    Load(input, bytes);
    uint8_t action;
    EXPECT_FALSE(input.FindBinding(0, kZ, &action, nullptr));
    EXPECT_FALSE(input.FindBinding(1, 3, &action, nullptr));
    EXPECT_FALSE(input.FindBinding(0, kC, &action, nullptr));
    EXPECT_EQ(Binding(6, 0), std::make_pair(0, int(kR)));
}

TEST_F(Bindings, SlowMoveKeysAndPairs) {
    uint8_t key = 0;
    EXPECT_TRUE(input.GetSlowMoveKey(0, key));
    EXPECT_EQ(key, kLShift);
    EXPECT_FALSE(input.GetSlowMoveKey(2, key));
    // Puts a mouse control into slot 0 of action 45, whose keys are the slow-move keys. The slot
    // is then filled but holds no key, so the query fails.
    input.SetBinding(0, 45, 1, 4);
    EXPECT_FALSE(input.GetSlowMoveKey(0, key)) << "only keys slow the movement";

    // A partner of -1 stands for an action without one. The pairs are opposite directions, such as
    // 37 and 38 for the two ways along x.
    struct Case {
        uint8_t action;
        int partner;
    } cases[] = {{12, 14}, {15, 13}, {37, 38}, {40, 39}, {41, 42}, {44, 43}, {0, -1}, {45, -1}};
    for (const auto& c : cases) {
        uint8_t partner = 0;
        bool paired = input.GetPairedAction(c.action, partner);
        EXPECT_EQ(paired ? int(partner) : -1, c.partner) << int(c.action);
    }
}

TEST_F(Bindings, NothingAnswersBeforeInitialisation) {
    // Undoes the start made in SetUp. TearDown closes the input again, so closing twice has to
    // work.
    INO_CloseInput();
    uint8_t device, control;
    EXPECT_FALSE(input.GetBinding(0, 0, device, control));
    EXPECT_FLOAT_EQ(input.GetActionValue(0), 0.0f);
    EXPECT_FLOAT_EQ(input.GetMouseX(), 0.0f);
    // The answer is 1, as after an ended capture, and not 0, which would keep a caller that polls
    // for a result waiting.
    EXPECT_EQ(input.GetCapturedControl(device, control), 1u);
    input.SetBinding(0, 0, 0, kSpace);
    std::vector<uint8_t> out;
    out = Save(input);
    EXPECT_TRUE(out.empty());
    Key(kSpace, true);
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0u);
}
