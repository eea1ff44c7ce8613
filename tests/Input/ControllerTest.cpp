// Game controllers: descriptions of gamepads.dat, the dead zone and scale of
// the axes, the hat, and their defaults and capture.
#include "Input/InputFixture.h"
#include <memory>

using namespace inputtest;

namespace {

// These tests attach virtual controllers, start a private input manager and read action values,
// bindings and captures from it. Descriptions, region and controllers have to be in place before
// Start, which initialises the manager and builds the default bindings. Controllers are devices 2
// and up in the order they were attached, and slot 2 is the column their defaults go to. Buttons
// count from 0, axes use two controls each from 32 (negative, then positive), and the hat
// directions are 48 to 51.
constexpr uint16_t kVendor = 0x1234, kProduct = 0x5678;

// A description that moves with the x axis and jumps with button 0.
PCGamepadDesc MovePad(uint16_t vendor, uint16_t product, float scale) {
    // The byte offsets do not follow the order of the actions: action 38 is at 24 and action 37 at
    // 26. All bytes not set here stay 0xFF, which means no control.
    PCGamepadDesc r = MakePad(vendor, product, scale);
    SetByte(r, 8, 0);    // action 0: button 0
    SetByte(r, 9, 1);    // action 1: button 1
    SetByte(r, 24, 33);  // action 38: x positive
    SetByte(r, 26, 32);  // action 37: x negative
    SetByte(r, 23, 34);  // action 39: y negative
    SetByte(r, 25, 35);  // action 40: y positive
    SetByte(r, 30, 37);  // action 41: z positive
    SetByte(r, 28, 36);  // action 42: z negative
    return r;
}

// A manager of its own, so that each test reads its own gamepads.dat (the
// global one reads it once per process).
struct Controller : InputTest {
    // Owned by the test, so dropping it and making a new one gives a manager that has not read any
    // descriptions yet.
    std::unique_ptr<InputManagerPC> pads;
    // Hides the reference of the same name in the base, which names the global manager. It is set
    // by Start and may be used only until Stop.
    InputManagerPC* input = nullptr;
    // Replaces the base version, which would start the global manager. The defaults are built
    // explicitly here, after Init.
    void Start() {
        PC_CreateMainWindow();
        ASSERT_NE(PC_gh_MainWnd, nullptr);
        pads = std::make_unique<InputManagerPC>();
        input = pads.get();
        ASSERT_TRUE(pads->Init(PC_gh_MainWnd));
        pads->SetDefaultBindings();
    }
    // For tests that start more than once. The manager goes before the window it was initialised
    // with.
    void Stop() {
        pads.reset();
        PC_DestroyMainWindow();
    }
    // Polls the private manager and leaves the pad masks of the engine alone, so these tests read
    // action values and not the button mask.
    void Frame() {
        ENG_PumpMessages();
        pads->Poll();
    }
    // The manager must be gone before the base closes the window and the joystick subsystem. After
    // a Stop the pointer is already empty and the reset does nothing.
    void TearDown() override {
        pads.reset();
        InputTest::TearDown();
    }
};

}  // namespace

TEST_F(Controller, StickInsideTheDeadZoneReadsZeroAndFullDeflectionIsClamped) {
    UseGamepads((std::vector<PCGamepadDesc>{MovePad(kVendor, kProduct, 1.5f)}));
    VirtualPad pad(kVendor, kProduct);
    ASSERT_NE(pad.Handle(), nullptr) << SDL_GetError();
    Start();
    ASSERT_EQ(input->GetJoystickCount(), 1u);
    EXPECT_FLOAT_EQ(input->GetJoystick(0)->GetScale(), 1.5f);

    // The two columns are the values of actions 38 and 37. Each sign of the axis feeds its own
    // action, and the other must stay at zero.
    struct Case {
        int16_t x;
        float right, left;
    } cases[] = {
        {0, 0.0f, 0.0f},
        {8000, 0.0f, 0.0f},       // about 24 %: inside the dead zone of 25 %
        {-8000, 0.0f, 0.0f},
        {16384, 0.5f, 0.0f},      // (0.5 - 0.25) / 0.75 of the half range, times 1.5
        {32767, 1.0f, 0.0f},      // 1.5 clamped to 1
        {-32768, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        pad.Axis(0, c.x);
        Frame();
        EXPECT_NEAR(input->GetActionValue(38), c.right, 1e-3f) << c.x;
        EXPECT_NEAR(input->GetActionValue(37), c.left, 1e-3f) << c.x;
    }
    // The scale of the description is for x and y only.
    pad.Axis(2, 16384);
    Frame();
    // Half deflection gives (0.5 - 0.25) / 0.75 = 1/3 on the z axis. With the scale of 1.5 it
    // would read 0.5, as x does above.
    EXPECT_NEAR(input->GetActionValue(41), 1.0f / 3.0f, 1e-3f);
}

TEST_F(Controller, KeyAndAxisOnOneActionGiveTheLargerValue) {
    UseGamepads((std::vector<PCGamepadDesc>{MovePad(kVendor, kProduct, 1.0f)}));
    VirtualPad pad(kVendor, kProduct);
    Start();
    // 20480 of 32768 is 0.625, and (0.625 - 0.25) / 0.75 = 0.5.
    pad.Axis(0, 20480);  // half of the travel beyond the dead zone
    Frame();
    EXPECT_NEAR(input->GetActionValue(38), 0.5f, 1e-3f);
    Key(kD, true);
    Frame();
    // The D key is a default of action 38 and counts as a full 1.0. The result is the larger of
    // 1.0 and 0.5, not their sum.
    EXPECT_FLOAT_EQ(input->GetActionValue(38), 1.0f);
}

TEST_F(Controller, HatDirectionsOverlapOnDiagonals) {
    VirtualPad pad(kVendor, kProduct);
    Start();
    PCDeviceJoystick* j = input->GetJoystick(0);
    ASSERT_NE(j, nullptr);
    struct Case {
        uint8_t hat;
        bool up, down, left, right;
    } cases[] = {
        {SDL_HAT_CENTERED, false, false, false, false},
        {SDL_HAT_UP, true, false, false, false},
        {SDL_HAT_RIGHTUP, true, false, false, true},
        {SDL_HAT_RIGHT, false, false, false, true},
        {SDL_HAT_RIGHTDOWN, false, true, false, true},
        {SDL_HAT_DOWN, false, true, false, false},
        {SDL_HAT_LEFTDOWN, false, true, true, false},
        {SDL_HAT_LEFT, false, false, true, false},
        {SDL_HAT_LEFTUP, true, false, true, false},
    };
    for (const auto& c : cases) {
        pad.Hat(c.hat);
        Frame();
        // A diagonal sets two directions at once, so each of the four controls is compared in
        // every row. Testing the hat for equality with a single direction would miss the
        // diagonals.
        EXPECT_EQ(j->GetValue(48), c.up ? 1.0f : 0.0f) << int(c.hat);
        EXPECT_EQ(j->GetValue(49), c.down ? 1.0f : 0.0f) << int(c.hat);
        EXPECT_EQ(j->GetValue(50), c.left ? 1.0f : 0.0f) << int(c.hat);
        EXPECT_EQ(j->GetValue(51), c.right ? 1.0f : 0.0f) << int(c.hat);
    }
    uint8_t opposite = 0;
    // Only controls that come in pairs have an opposite: hat directions, the two halves of an axis
    // and the two wheel directions. A button and a key have none, and the call returns false.
    EXPECT_TRUE(input->GetOppositeControl(2, 48, opposite));
    EXPECT_EQ(opposite, 49);
    EXPECT_TRUE(input->GetOppositeControl(2, 33, opposite));
    EXPECT_EQ(opposite, 32);
    EXPECT_FALSE(input->GetOppositeControl(2, 5, opposite));
    EXPECT_FALSE(input->GetOppositeControl(0, 57, opposite));
    EXPECT_TRUE(input->GetOppositeControl(1, 9, opposite));
    EXPECT_EQ(opposite, 8);
}

TEST_F(Controller, DefaultsComeFromTheFirstRecordWhoseControllerIsAttached) {
    PCGamepadDesc absent = MovePad(0x1111, 0x2222, 1.0f);
    // Starts from a record without controls, so the bindings checked below come from the three
    // bytes set next. Control 60 does not exist on the virtual controller and must leave action 1
    // unbound.
    PCGamepadDesc second = MakePad(0xAAAA, 0xBBBB, 2.0f);
    SetByte(second, 8, 5);   // action 0: button 5
    SetByte(second, 27, 40); // action 43 through SetBinding
    SetByte(second, 9, 60);  // action 1: a control the controller lacks
    PCGamepadDesc first = MovePad(kVendor, kProduct, 1.0f);
    // The order in the file decides, not the order of attachment. The first record matches
    // nothing, the second matches pad_b, which was attached last and is therefore device 3, and
    // the third is not reached.
    std::vector<uint8_t> file = qartools::BuildGamepads({absent, second, first});
    file.insert(file.end(), {1, 2, 3});  // a cut record at the end is ignored
    UseGamepads(file);
    VirtualPad pad_a(kVendor, kProduct);
    VirtualPad pad_b(0xAAAA, 0xBBBB);
    Start();
    ASSERT_EQ(input->GetJoystickCount(), 2u);
    uint8_t device = 0, control = 0;
    const PCGamepadDesc* known = input->FindKnownJoystick(device);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->uw_VendorId, 0xAAAA);
    EXPECT_EQ(device, 3);
    ASSERT_TRUE(input->GetBinding(0, 2, device, control));
    EXPECT_EQ(device, 3);
    EXPECT_EQ(control, 5);
    ASSERT_TRUE(input->GetBinding(43, 2, device, control));
    EXPECT_EQ(control, 40);
    EXPECT_FALSE(input->GetBinding(1, 2, device, control));
    // Joysticks are indexed from 0 and devices from 2, so index 1 is device 3. Ids without a
    // description get a scale of 1.
    EXPECT_FLOAT_EQ(input->GetJoystick(1)->GetScale(), 2.0f);
    EXPECT_FLOAT_EQ(input->GetJoystickScale(0x9999, 1), 1.0f);
}

TEST_F(Controller, NoDescriptionsMeansNoControllerDefaults) {
    // The first pass has no data pack at all, the second one has a pack whose gamepads.dat is
    // empty. Both must leave slot 2 of every action unbound.
    for (bool empty_file : {false, true}) {
        if (empty_file) UseGamepads(std::vector<uint8_t>{});
        VirtualPad pad(kVendor, kProduct);
        Start();
        uint8_t device, control;
        for (uint8_t a = 0; a < INO_C_ActionCount; ++a) {
            EXPECT_FALSE(input->GetBinding(a, 2, device, control)) << int(a);
        }
        EXPECT_FLOAT_EQ(input->GetJoystick(0)->GetScale(), 1.0f);
        Stop();
    }
}

TEST_F(Controller, RegionNaHasNoControllerColumn) {
    // Must come before Start, which builds the defaults for the region in force.
    SetRegion("NA");
    UseGamepads((std::vector<PCGamepadDesc>{MovePad(kVendor, kProduct, 1.0f)}));
    VirtualPad pad(kVendor, kProduct);
    Start();
    uint8_t device, control;
    EXPECT_FALSE(input->GetBinding(0, 2, device, control));
    // In this region slot 2 refuses an explicit binding as well as the defaults. The same
    // controller button is accepted in slot 1, so the limit is on the column and not on the
    // device.
    input->SetBinding(2, 10, 2, 7);
    EXPECT_FALSE(input->GetBinding(10, 2, device, control));
    input->SetBinding(1, 10, 2, 7);
    EXPECT_TRUE(input->GetBinding(10, 1, device, control));
}

TEST_F(Controller, CaptureTakesNewButtonsAxesLeavingTheCentreAndHatDirections) {
    VirtualPad pad(kVendor, kProduct);
    // Set before the first poll, so this axis is already away from its centre whenever a capture
    // begins.
    pad.Axis(1, 20000);  // y rests off centre
    Start();
    Frame();
    struct Case {
        void (*act)(VirtualPad&);
        uint8_t control;
    } cases[] = {
        {[](VirtualPad& p) { p.Button(3, true); }, 3},
        {[](VirtualPad& p) { p.Axis(2, -30000); }, 36},
        {[](VirtualPad& p) { p.Axis(0, 30000); }, 33},
        {[](VirtualPad& p) { p.Hat(SDL_HAT_RIGHT); }, 51},
        {[](VirtualPad& p) { p.Hat(SDL_HAT_DOWN); }, 49},
    };
    for (const auto& c : cases) {
        input->BeginCapture();
        uint8_t device = 0, control = 0;
        // Going from 20000 to 25000 is movement but not a departure from the centre, so the
        // capture keeps waiting. Without that rule a resting throttle or a worn stick would end a
        // capture by itself.
        pad.Axis(1, 25000);  // moving an axis that rested off centre captures nothing
        Frame();
        EXPECT_EQ(input->GetCapturedControl(device, control), 0u) << int(c.control);
        c.act(pad);
        Frame();
        EXPECT_EQ(input->GetCapturedControl(device, control), 3u) << int(c.control);
        EXPECT_EQ(device, 2);
        EXPECT_EQ(control, c.control);
        // Back to rest for the next case.
        pad.Button(3, false);
        // The y axis goes back to 20000 and not to 0, so the next case again begins with it off
        // centre. The last frame lets the manager see the rest position before the next capture
        // starts.
        pad.Axis(0, 0);
        pad.Axis(2, 0);
        pad.Axis(1, 20000);
        pad.Hat(SDL_HAT_CENTERED);
        Frame();
    }
}

TEST_F(Controller, ProfileKeepsControllersByTheirIdsAndDropsAbsentOnes) {
    // Outlives the blocks below, each of which attaches its own set of controllers and starts a
    // new manager.
    std::vector<uint8_t> saved;
    {
        VirtualPad other(0x0F0F, 0x0101);
        VirtualPad pad(kVendor, kProduct);
        Start();
        // FindJoystick returns the device number. This controller was attached second and is
        // device 3; the other one is device 2.
        ASSERT_EQ(input->FindJoystick(kVendor, kProduct), 3);
        input->SetBinding(2, 0, 3, 4);   // this controller's button 4
        input->SetBinding(2, 1, 2, 33);  // the other's x positive
        input->SetSensitivity(0.7f);
        saved = Save(*input);
        Stop();
    }
    {
        // Plugged in the other order: the bindings follow the ids.
        VirtualPad pad(kVendor, kProduct);
        VirtualPad other(0x0F0F, 0x0101);
        Start();
        Load(*input, saved);
        uint8_t device, control;
        // Saved as device 3, the binding returns as device 2, because the record is matched by
        // vendor and product and the controller is now attached first.
        ASSERT_TRUE(input->GetBinding(0, 2, device, control));
        EXPECT_EQ(device, 2);
        EXPECT_EQ(control, 4);
        ASSERT_TRUE(input->GetBinding(1, 2, device, control));
        EXPECT_EQ(device, 3);
        EXPECT_EQ(control, 33);
        EXPECT_FLOAT_EQ(input->GetSensitivity(), 0.7f);
        Stop();
    }
    {
        VirtualPad pad(kVendor, kProduct);  // the other one unplugged
        Start();
        Load(*input, saved);
        uint8_t device, control;
        // A record whose controller is not attached is dropped, while the other one still loads.
        EXPECT_FALSE(input->GetBinding(1, 2, device, control));
        ASSERT_TRUE(input->GetBinding(0, 2, device, control));
        EXPECT_EQ(device, 2);
        EXPECT_EQ(control, 4);
    }
}

TEST_F(Controller, DescriptionsAreReadOnceForTheLifeOfTheManager) {
    UseGamepads((std::vector<PCGamepadDesc>{MovePad(kVendor, kProduct, 1.5f)}));
    VirtualPad pad(kVendor, kProduct);
    Start();
    // With the pack gone, the second Init cannot read the descriptions again. The scale of 1.5
    // must come from what the manager kept through Shutdown.
    PC_DestroyDataPack();
    pads->Shutdown();
    ASSERT_TRUE(pads->Init(PC_gh_MainWnd));
    EXPECT_FLOAT_EQ(pads->GetJoystick(0)->GetScale(), 1.5f);
    EXPECT_FLOAT_EQ(pads->GetJoystickScale(kVendor, kProduct), 1.5f);
}
