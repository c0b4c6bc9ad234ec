// The discharge circuit: the load resistance of each stage, the explosion interval and the
// implicit step with its energy accounts.
#include "engine/Circuit.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using EngineTest::FreshDir;
using EngineTest::TTestEngine;

namespace {

// A set-up state with a fixed step length, ready for StepCircuit.
class CircuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        TModelParams p = DefaultDialogModel();
        p.Time.EndTime = 0;
        ASSERT_EQ(Engine.Setup(p, FreshDir("circuit").string()), EEngineSetup::Ok);
        S().tau = 1e-9;
        S().tUs = 2.5;
    }
    void TearDown() override { Engine.Run(); }
    TEngineState& S() { return Engine.S(); }

    TTestEngine Engine;
};

TEST(WireResistanceFactor, TakesEachPowerBeforeItsCoefficient) {
    // At this X the coefficient-first order gives 6.968273928097068.
    const double x = 0.12764603190678114;
    EXPECT_EQ(WireResistanceFactor(x), 6.968273928097067);
    const double x2 = x * x, x3 = x * x * x, x4 = x * x * x * x;
    EXPECT_EQ(WireResistanceFactor(x),
              1 + 68.06499 * x - 233.18832 * x2 + 526.42832 * x3 - 57.867 * x4);
}

TEST_F(CircuitTest, StartsWithTheColdWireResistanceAndOneAmpere) {
    EXPECT_EQ(WireResistanceFactor(0), 1.0);
    StepCircuit(S());
    EXPECT_EQ(S().RLoad, S().R0Wire);
    // I = (I0 Lsum + U tau) / D from I0 = 1 A, not from zero.
    const double lSum = S().LCh + S().P.L;
    const double rSum = S().RLoad + S().P.R;
    const double tau = S().tau;
    const double d = lSum + rSum * tau + tau * tau / S().P.C;
    EXPECT_EQ(S().IGit, (1.0 * lSum + S().P.U * tau) / d);
    EXPECT_GT(S().IGit, 1.0);
}

TEST_F(CircuitTest, ChoosesTheLoadResistanceByStage) {
    const double r0 = S().R0Wire;
    const double justAbove = std::nextafter(0.95, 1.0);
    const struct {
        const char* What;
        int WireStage;
        double WsRatio, ExplTimer;
        double ExpectedRLoad; // NaN: the spark law
        int ExpectedWireStage;
        bool InInterval;
    } cases[] = {
        {"cold wire", 1, 0.0, 1e-8, r0, 1, false},
        {"heated wire", 1, 0.5, 1e-8, r0 * WireResistanceFactor(0.5), 1, false},
        {"exactly 0.95 keeps the plain law", 1, 0.95, 1e-8, r0 * WireResistanceFactor(0.95), 1,
         false},
        {"explosion interval", 1, justAbove, 1e-8, r0 * WireResistanceFactor(justAbove) * 1.000001,
         1, true},
        {"interval over", 1, justAbove, 0.0, NAN, 0, false},
        {"channel", 0, 2.0, -1e-9, NAN, 0, false},
    };
    for (const auto& c : cases) {
        TEngineState& s = S();
        s.WireStage = c.WireStage;
        s.WsRatio = c.WsRatio;
        s.ExplTimer = c.ExplTimer;
        s.IGit = 5000;
        s.IntI2 = c.WireStage == 0 ? 0.25 : 0.0;
        s.SmallStepCount = 3;
        s.WchAfter = 0;
        s.TwireExpl = 0;
        const double intI2Before = s.IntI2;
        StepCircuit(s);
        EXPECT_EQ(s.WireStage, c.ExpectedWireStage) << c.What;
        if (std::isnan(c.ExpectedRLoad)) {
            // Spark law with this step's addition of the previous current squared.
            const double intI2 = intI2Before + 5000.0 * 5000.0 * s.tau;
            EXPECT_EQ(s.IntI2, intI2) << c.What;
            EXPECT_EQ(s.RLoad, s.P.SparkK / std::sqrt(intI2) * s.P.WireLength) << c.What;
        } else {
            EXPECT_EQ(s.RLoad, c.ExpectedRLoad) << c.What;
            EXPECT_EQ(s.IntI2, 0.0) << c.What;
        }
        EXPECT_EQ(s.SmallStepCount, c.InInterval ? 1000.0 : 3.0) << c.What;
        EXPECT_EQ(s.ExplTimer, c.InInterval ? c.ExplTimer - s.tau : c.ExplTimer) << c.What;
        // The explosion time is that of the step that ends the interval.
        EXPECT_EQ(s.TwireExpl, c.WireStage == 1 && c.ExpectedWireStage == 0 ? 2.5 : 0.0) << c.What;
    }
}

TEST_F(CircuitTest, TheExplosionIntervalLastsTenNanosecondsOfModelTime) {
    TEngineState& s = S();
    s.WsRatio = 0.96;
    s.tau = 3e-9;
    int steps = 0;
    while (s.WireStage == 1 && steps < 100) {
        s.WsRatio = std::max(s.WsRatio, 0.96); // keep the wire above the threshold
        StepCircuit(s);
        ++steps;
    }
    // 1e-8 s counted down by 3e-9 per step: four interval steps, the fifth ends it.
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(s.WwireExpl, 0.0); // the channel's energy is not yet computed in a fresh run
}

TEST_F(CircuitTest, KeepsTheVoltageAndEnergyAccounts) {
    TEngineState& s = S();
    double wch = 0, wr = 0;
    for (int n = 0; n < 2000; ++n) {
        const double ucPrev = s.UcGit;
        const double iPrev = s.IGit;
        StepCircuit(s);
        const double tau = s.tau;
        // The capacitor gives what the current takes.
        EXPECT_NEAR(s.UcGit, ucPrev - tau * s.IGit / s.P.C, 1e-9 * s.P.U);
        EXPECT_EQ(s.ULGit, (s.LCh + s.P.L) * ((s.IGit - iPrev) / tau));
        EXPECT_EQ(s.UrCh, s.RLoad * s.IGit);
        EXPECT_EQ(s.UzGit, s.ULGit + s.P.R * s.IGit + s.UrCh);
        wch = wch + s.UrCh * s.IGit * tau;
        wr = wr + tau * s.P.R * s.IGit * s.IGit;
        ASSERT_EQ(s.Wch, wch);
        ASSERT_EQ(s.WrGit, wr);
        ASSERT_EQ(s.WsRatio, s.Wch / s.WireMass / s.P.Ws);
    }
    // The implicit step only loses energy: what is left in the capacitor and the inductance
    // plus what was dissipated never exceeds what was stored.
    const double lSum = s.LCh + s.P.L;
    const double left = 0.5 * s.P.C * s.UcGit * s.UcGit + 0.5 * lSum * s.IGit * s.IGit;
    EXPECT_LE(left + s.Wch + s.WrGit, s.W0 + 0.5 * lSum);
    EXPECT_GT(left + s.Wch + s.WrGit, 0.99 * s.W0);
}

TEST_F(CircuitTest, TheInductanceFollowsTheChannelRadius) {
    TEngineState& s = S();
    StepCircuit(s);
    const double length = s.P.WireLength;
    const double atWire = s.LCh;
    EXPECT_EQ(atWire, length * 1.257e-6 * 0.15915507752443828 *
                          (std::log(2 * length / s.P.WireRadius) - 0.75));
    s.RNode[2] = 4 * s.P.WireRadius; // a wider channel has less inductance
    StepCircuit(s);
    EXPECT_LT(s.LCh, atWire);
}

} // namespace
