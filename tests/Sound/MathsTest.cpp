/*
 * Checks the sound engine's fixed-point maths against values worked out in floating point:
 * decibels and amplitudes, volume curves, distance roll-off, Doppler pitch, pan, Dolby
 * coefficients and vectors. An SndReal holds 16 fractional bits, so 65536 is 1.0; R and Db convert
 * to and from it. Tolerances leave room for table steps, and a tolerance of 0 demands the exact
 * value. The Doppler factor and the default roll-off are global, so the SoundMaths fixture resets
 * them around its tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndvect.h"
#include "Sound/SoundTestSupport.h"

namespace {

double Db(SndReal r) { return r / 65536.0; }
SndReal R(double v) { return SndRealFrom(v); }

class SoundMaths : public ::testing::Test {
protected:
    // Reset on both sides: a test here starts from the defaults, and tests that run later don't
    // inherit a changed factor or roll-off.
    void SetUp() override { snd::ResetMathsForTests(); }
    void TearDown() override { snd::ResetMathsForTests(); }
};

TEST_F(SoundMaths, DecibelsToAmplitudes) {
    struct Case {
        double db, amplitude, tolerance;
    };
    // Amplitude is 10^(dB / 20), so -20 dB gives 0.1. At -93 dB and below the result is exactly 0,
    // not merely small.
    const Case cases[] = {{0.0, 1.0, 0.0}, {-6.02, 0.5, 0.005}, {-20.0, 0.1, 0.002},
                          {-60.0, 0.001, 0.0005}, {-93.0, 0.0, 0.0}, {-200.0, 0.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(SND_fn_rDbToAmplitude(R(c.db)) / 65536.0, c.amplitude, c.tolerance) << c.db;
    EXPECT_EQ(SND_fn_rDbToAmplitude(0), SND_C_ONE);
    // Full scale for a bit depth is 2^(bits - 1): 32768 for 16 bits and 128 for 8.
    EXPECT_EQ(SND_fn_lDbToAmplitudeBits(0, 16), 1 << 15);
    EXPECT_EQ(SND_fn_lDbToAmplitudeBits(0, 8), 128);
    EXPECT_NEAR(SND_fn_lDbToAmplitudeBits(R(-6.02), 16), 16384, 100);
    // And back: percent to decibels.
    EXPECT_NEAR(Db(SND_fn_rPercentToDb(R(50.0))), -6.02, 0.05);
    EXPECT_NEAR(Db(SND_fn_rPercentToDb(R(100.0))), 0.0, 0.01);
    // Zero percent has no finite level, so it gives the floor.
    EXPECT_EQ(SND_fn_rPercentToDb(0), SND_C_MIN_DB);
}

TEST_F(SoundMaths, VolumeCurves) {
    struct Case {
        SndReal t;
        uint32_t curve;
        double db, tolerance;
    };
    // A table entry spans 512 units of position: 0x8000 is entry 64, and on curve 5 that is 10
    // log10(64 / 128) = -3.0103. 0x10000 would be entry 128, so it is held at the last one, 127.
    const Case cases[] = {
        {0x8000, 5, -3.0103, 0.001},  {0x10000, 5, 10 * std::log10(127 / 128.0), 0.001},
        {0x7FFFFFFF, 1, 0.0, 0.001},  {0, 0, -42.144, 0.001},   // 20 log10(1/128)
        {0, 1, -95.25, 0.001},        {0, 3, -96.0, 0.0},
        {-5, 5, -96.0, 0.0},          // a negative position reads entry 0
        {0x8000, 12, -96.0, 0.0},     {0x8000, 4, -17.66, 0.001}, {16 << 9, 10, -10.78, 0.001},
        {24 << 9, 8, (-28.55 + -17.87) / 2, 0.001},  // S-curves run straight between telling entries
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Db(SND_fn_rGetCurveDb(c.t, c.curve)), c.db, c.tolerance) << c.t << " on " << c.curve;
    // Blending: equal ends give that level; the ends of a fade-in are its levels.
    EXPECT_EQ(SND_fn_rBlendDbOnCurve(0x4000, 1, R(-12), R(-12)), R(-12));
    EXPECT_NEAR(Db(SND_fn_rBlendDbOnCurve(0x10000, 0, R(-96), 0)), 0.0, 0.2);
    // The blend runs over amplitude, not decibels: halfway from -96 to 0 is about -6, where a
    // straight line in decibels would give -48.
    EXPECT_NEAR(Db(SND_fn_rBlendDbOnCurve(0x8000, 0, R(-96), 0)), -6.0, 0.3);   // half amplitude
    EXPECT_NEAR(Db(SND_fn_rBlendDbOnCurve(0x8000, 0, 0, R(-96))), -6.0, 0.3);   // fade-out mirrors it
}

TEST_F(SoundMaths, DistanceRollOff) {
    struct Case {
        double distance, db, tolerance;
    };
    // Levels depend on the distance divided by the saturation distance, 0.5 by default. Up to that
    // distance there is no loss; 200.0 is a ratio of 400, where the straight line gives -13.90 -
    // 39.27 = -53.17 dB.
    const Case initial[] = {{0.25, 0.0, 0.0}, {0.5, 0.0, 0.001}, {1.0, -5.93, 0.01}, {2.0, -12.0, 0.01},
                            {8.0, -24.0, 0.01}, {200.0, -0.0347595 * 400 - 39.26689, 0.01}};
    for (const auto& c : initial)
        EXPECT_NEAR(Db(SND_fn_rDistanceToVolume(R(c.distance))), c.db, c.tolerance) << c.distance;
    // Ratios beyond the last table follow the line.
    EXPECT_NEAR(Db(SND_fn_rDistanceCurveDb(R(600.0), R(1.0))), -0.0347595 * 600 - 39.26689, 0.01);

    // -1 switches the clamp off. The last two words bound a linear fade: at 9.0 the level is still
    // the plain roll-off, just short of 20.0 it is -42.14 dB, and at 20.0 it drops to the floor.
    SND_tdst_RollOff linear{R(0.5), -1, R(10.0), R(20.0)};
    EXPECT_EQ(SND_fn_rDistanceToVolumeEx(R(20.0), &linear), SND_C_MIN_DB);
    EXPECT_NEAR(Db(SND_fn_rDistanceToVolumeEx(R(19.99), &linear)), -42.14, 0.05);
    EXPECT_NEAR(Db(SND_fn_rDistanceToVolumeEx(R(9.0), &linear)), Db(SND_fn_rDistanceToVolume(R(9.0))), 0.0);
    // -2 words take the default's.
    SND_tdst_RollOff unset{-2, -2, -2, -2};
    EXPECT_EQ(SND_fn_rDistanceToVolumeEx(R(1.0), &unset), SND_fn_rDistanceToVolume(R(1.0)));
    // A clamp distance holds the level beyond it.
    SND_tdst_RollOff clamp{R(0.5), R(2.0), -1, -1};
    EXPECT_EQ(SND_fn_rDistanceToVolumeEx(R(50.0), &clamp), SND_fn_rDistanceToVolume(R(2.0)));

    soundtest::ErrorLog log;
    // A saturation distance of 0 would make the ratio meaningless, so the call logs an error and
    // returns silence.
    EXPECT_EQ(SND_fn_rDistanceCurveDb(R(3.0), 0), SND_C_MIN_DB);
    EXPECT_TRUE(log.Has(30, "\nDistSatur must be greater than 0.\n)"));

    // The -2 words keep the current defaults, so the clamp of 0.1 is measured against a saturation
    // distance of 0.5.
    SND_tdst_RollOff set{-2, R(0.1), -2, -2};  // a clamp below DistSatur is switched off
    SND_fn_vSetDefaultRollOff(&set);
    SND_tdst_RollOff got;
    SND_fn_vGetDefaultRollOff(&got);
    EXPECT_EQ(got.rDistSatur, R(0.5));
    EXPECT_EQ(got.rClamp, -1);
}

TEST_F(SoundMaths, DopplerFactorAndPitch) {
    SND_fn_vSetDopplerFactor(0x20000);
    EXPECT_EQ(SND_fn_rGetDopplerFactor(), 0x20000);
    SND_fn_vSetDopplerFactor(0);
    EXPECT_EQ(SND_fn_rGetDopplerFactor(), 0);
    // The source sits on +x, so a positive x velocity moves it away from the microphone and lowers
    // the pitch.
    SND_tdst_Vector src{R(10), 0, 0}, mic{0, 0, 0}, still{0, 0, 0}, away{R(30), 0, 0};
    EXPECT_EQ(SND_fn_rDopplerPitch(&src, &away, &mic, &still), SND_C_ONE);  // off
    SND_fn_vSetDopplerFactor(SND_C_ONE);
    SndReal receding = SND_fn_rDopplerPitch(&src, &away, &mic, &still);
    EXPECT_LT(receding, SND_C_ONE);
    SND_tdst_Vector toward{-R(30), 0, 0};
    EXPECT_GT(SND_fn_rDopplerPitch(&src, &toward, &mic, &still), SND_C_ONE);
    // With source and microphone at one point there is no direction to move along, so the pitch is
    // unchanged.
    EXPECT_EQ(SND_fn_rDopplerPitch(&mic, &away, &mic, &still), SND_C_ONE);  // on the microphone
    SND_tdst_Vector far{R(20000), 0, 0};
    EXPECT_EQ(SND_fn_rDopplerPitch(&far, &away, &mic, &still), SND_C_ONE);  // beyond 64.0 after the shift
}

TEST_F(SoundMaths, PanAndDolby) {
    SND_tdst_Vector mic{0, 0, 0}, side{SND_C_ONE, 0, 0}, front{0, 0, SND_C_ONE};
    struct Case {
        SND_tdst_Vector source;
        uint8_t pan, dolby;
    };
    const Case cases[] = {
        {{0, 0, 0}, 64, 64},                       // on the microphone
        {{R(10), 0, 0}, 128, 64},                  // right
        {{-R(10), 0, 0}, 0, 64},
        {{0, 0, R(4)}, 64, 0},                     // in front
        {{0, 0, -R(4)}, 64, 128},                  // behind
        {{R(1), 0, R(4)}, 78, 8},                  // 256 x 128 / 2304 = 14 right; 1024 x 128 / 2304 = 56 ahead
    };
    // 64 is the middle of both scales. Pan adds the share to the right and Dolby subtracts the
    // share ahead, so the last case gives 64 + 14 = 78 and 64 - 56 = 8.
    for (const auto& c : cases) {
        EXPECT_EQ(SND_fn_ucPositionToPan(&c.source, &mic, 0, &side), c.pan) << c.source.x << "," << c.source.z;
        EXPECT_EQ(SND_fn_ucPositionToDolby(&c.source, &mic, &front), c.dolby) << c.source.x << "," << c.source.z;
    }
    struct Lr {
        int32_t pan;
        double left, right;
    };
    // The near side keeps the full volume and only the far side is turned down. Pan 32 leaves the
    // right 32 / 64 of its amplitude: -3 - 6.02 = -9.02 dB.
    const Lr lr[] = {{64, -3.0, -3.0}, {0, -3.0, -96.0}, {128, -96.0, -3.0}, {32, -3.0, -9.02},
                     {-40, -3.0, -96.0}, {300, -96.0, -3.0}};  // out of range: clamped
    for (const auto& c : lr) {
        SndReal l = 0, r = 0;
        SND_fn_vVolPanToVolLR(R(-3.0), c.pan, 0, &l, &r);
        EXPECT_NEAR(Db(l), c.left, 0.01) << c.pan;
        EXPECT_NEAR(Db(r), c.right, 0.01) << c.pan;
    }
    // The coefficients are the cosine and sine of 45 degrees plus half the angle, so 90 gives 45 +
    // 45 = 90. After one turn the sign flips, and the angle is held at 719.
    EXPECT_NEAR(SND_fn_fGetDolbyLtCoef(0), std::cos(45.0 * M_PI / 180), 1e-6);
    EXPECT_NEAR(SND_fn_fGetDolbyRtCoef(90), std::sin(90.0 * M_PI / 180), 1e-6);
    EXPECT_NEAR(SND_fn_fGetDolbyLtCoef(360), -SND_fn_fGetDolbyLtCoef(0), 1e-6);
    EXPECT_EQ(SND_fn_fGetDolbyLtCoef(5000), SND_fn_fGetDolbyLtCoef(719));
    struct Angle {
        int32_t previous, target, result;
    };
    // Angles run over two turns, 0 to 719, and the result is the one nearest the previous angle
    // that points the same way as the target. From 10 to 350 the short way is back to -10, which
    // wraps to 710; from 700 to 0 it is on to 720, which wraps to 0.
    const Angle angles[] = {{350, 10, 370}, {10, 350, 710}, {100, 120, 120}, {700, 0, 0}, {400, 30, 390}};
    for (const auto& a : angles)
        EXPECT_EQ(SND_fn_lSoundAngleToDolbyAngle(a.previous, a.target), a.result) << a.previous << "->" << a.target;
}

TEST_F(SoundMaths, RandomRealStaysInItsBound) {
    SND_fn_vSeedRandom();
    for (int i = 0; i < 200; ++i) {
        SndReal v = SND_fn_rRandomReal(R(2.0));
        // Both ends of the range are allowed.
        EXPECT_GE(v, 0);
        EXPECT_LE(v, R(2.0));
    }
}

TEST(SoundVectors, NormsProductsAndAngles) {
    SND_tdst_Vector x{SND_C_ONE, 0, 0}, y{0, SND_C_ONE, 0}, v{R(3), R(4), 0};
    EXPECT_EQ(SND_fn_rNormeVectorSnd(&x), SND_C_ONE);
    // The norm is the squared length, 9 + 16, with no root taken. The pseudo norm below is an
    // estimate of the length: 4 + 3 / 2 = 5.5 where the true value is 5.
    EXPECT_EQ(SND_fn_rNormeVectorSnd(&v), R(25));
    EXPECT_EQ(SND_fn_rPseudoNormeVectorSnd(&v), R(5.5));
    EXPECT_EQ(SND_fn_rScalaireVectorSnd(&v, &v), R(25));
    EXPECT_EQ(SND_fn_rPseudoScalaireNormeVectorSnd(&v, &x), R(3));
    SND_tdst_Vector out;
    SND_fn_vProduitVectorSnd(&x, &y, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, SND_C_ONE);
    struct Case {
        float x, turns;
    };
    // Results are in turns, so a tangent of 1 is 45 / 360 = 0.125. The tolerance is just over one
    // degree, 1 / 360 = 0.0028.
    const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.125f}, {-1.0f, -0.125f}, {1e20f, 0.25f}, {0.001f, 0.0028f},
                          {1.7320508f, 0.1667f}};
    for (const auto& c : cases) EXPECT_NEAR(SND_fn_fTableAtanTurns(c.x), c.turns, 0.0029f) << c.x;
    EXPECT_FLOAT_EQ(SND_fn_fTableAtanTurns(0.001f), 0.0028f);  // never 0 for a non-zero tangent
}

}  // namespace
