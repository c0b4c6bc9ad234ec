// The channel's energy balance with and without the pressure take-off, its power history, and
// the bubble stage's start.
#include "engine/Bubble.h"
#include "engine/Channel.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using EngineTest::FreshDir;
using EngineTest::TTestEngine;

namespace {

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TModelParams p = DefaultDialogModel();
        p.Time.EndTime = 0;
        ASSERT_EQ(Engine.Setup(p, FreshDir("channel").string()), EEngineSetup::Ok);
        TEngineState& s = S();
        s.tau = 1e-9;
        s.tau2 = 1e-18;
        s.WireStage = 0;
        s.Wch = 1500; // energy of the wire stage, all of it new to the channel
        s.Vch = 1.2 * s.VchOld;
    }
    void TearDown() override { Engine.Run(); }
    TEngineState& S() { return Engine.S(); }

    // The pressure the energy balance gives without the take-off.
    double BalancePressure() const {
        const TEngineState& s = *Engine.State;
        const double g = s.P.AdiabK;
        const double k = (1 + g) / (g - 1);
        const double b = 0.5 * s.PChOld * (s.Vch - k * s.VchOld);
        return (s.Wch - b) / (0.5 * (k * s.Vch - s.VchOld));
    }

    TTestEngine Engine;
};

TEST_F(ChannelTest, TheFirstChannelStepTakesTheWholeWireEnergy) {
    TEngineState& s = S();
    s.P.tPist = 1; // take-off far ahead
    s.t = 1e-6;
    const double expected = BalancePressure();
    const double pOld = s.PChOld, vOld = s.VchOld;
    StepChannel(s);
    EXPECT_EQ(s.dWch, 1500.0);
    EXPECT_EQ(s.PCh, expected);
    EXPECT_EQ(s.PCell[1], expected);
    EXPECT_EQ(s.dPCh, expected - pOld);
    EXPECT_EQ(s.dWizl, 0.0);
    EXPECT_EQ(s.Wizl, 0.0);
    EXPECT_EQ(s.RABch, expected * (s.Vch - vOld));
    EXPECT_EQ(s.WPl, (expected * s.Vch - pOld * vOld) / (s.P.AdiabK - 1));
    EXPECT_EQ(s.dWdTch, 1500.0 / 1e-9);
    EXPECT_EQ(s.PChOld, s.PCh);
    EXPECT_EQ(s.VchOld, s.Vch);
    EXPECT_EQ(s.WchAfterOld, 1500.0);
}

TEST_F(ChannelTest, TheTakeOffDrainsTheOldPressureWorkDownToTheFloor) {
    const struct {
        const char* What;
        double TPist, KPist, Wch;
        bool Floor;
    } cases[] = {
        {"no rate: the balance pressure", 0, 0, 1500, false},
        {"draining", 0.5e-6, 2e5, 1500, false},
        {"no energy left: the floor", 0, 0, -1e6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        TEngineState& s = S();
        s.t = 1e-6;
        s.P.tPist = c.TPist;
        s.P.kPist = c.KPist;
        s.Wch = c.Wch;
        const double g = s.P.AdiabK;
        const double k = (1 + g) / (g - 1);
        const double b = 0.5 * s.PChOld * (s.Vch - k * s.VchOld);
        const double dWizl = -c.KPist * (s.t - c.TPist) * b;
        const double drained = (c.Wch - (b + dWizl)) / (0.5 * (k * s.Vch - s.VchOld));
        StepChannel(s);
        EXPECT_EQ(s.dWizl, dWizl);
        EXPECT_EQ(s.Wizl, dWizl);
        if (c.Floor)
            EXPECT_EQ(s.PCh, s.P.ChPress);
        else
            EXPECT_EQ(s.PCh, drained);
        TearDown();
    }
}

TEST_F(ChannelTest, ThePowerHistoryStartsTheBubbleStage) {
    TEngineState& s = S();
    s.P.tPist = 1;
    // Energies of successive steps of 2^-30 s: the power rises, stays flat, falls, rises and
    // flattens again. Binary fractions keep every difference exact.
    s.tau = std::ldexp(1.0, -30);
    const double energies[] = {1, 2, 2, 1.5, 1.625, 1.625};
    const int flat[] = {0, 0, 1, 1, 1, 1};
    const int fall[] = {0, 0, 0, 1, 1, 1};
    const int rise[] = {0, 0, 0, 0, 1, 1};
    const int bubble[] = {0, 0, 0, 0, 0, 1};
    double wch = 0;
    for (int n = 0; n < 6; ++n) {
        wch += energies[n];
        s.Wch = wch;
        const double radius = s.RNode[2] = 1e-4 * (n + 2);
        StepChannel(s);
        EXPECT_EQ(s.PowerFlat, flat[n]) << n;
        EXPECT_EQ(s.PowerFall, fall[n]) << n;
        EXPECT_EQ(s.PowerRise, rise[n]) << n;
        EXPECT_EQ(s.BubbleStage, bubble[n]) << n;
        // The bubble's previous radius follows the channel until the bubble stage.
        EXPECT_EQ(s.RbPrev, bubble[n] ? 1e-4 * 6 : radius) << n;
    }
}

TEST_F(ChannelTest, TheBubbleContinuesTheChannel) {
    TEngineState& s = S();
    s.RNode[2] = 1e-3;
    s.PCh = 3e8;
    StepBubble(s); // tracking
    EXPECT_EQ(s.Rpuz, 1e-3);
    EXPECT_EQ(s.Pb0, 3e8);
    EXPECT_EQ(s.H, 0.0);

    s.BubbleStage = 1;
    s.RbPrev = 0.999e-3;
    s.dPCh = 0; // the first bubble step's pressure change
    StepBubble(s);
    EXPECT_NEAR(s.Ppuz, 3e8, 1e-6); // R = Rb0: the channel pressure goes on
    EXPECT_EQ(s.drdt, (1e-3 - 0.999e-3) / s.tau);
    EXPECT_EQ(s.RbPrev, 1e-3);
    EXPECT_GT(s.H, 0.0);
    EXPECT_NEAR(s.dvdt, (s.Rpuz - 2 * 1e-3 + 0.999e-3) / s.tau2, 1e-6 * std::abs(s.dvdt));

    // At the far-field pressure the liquid's enthalpy is zero.
    s.Rb0 = s.Rpuz;
    s.Pb0 = s.P.ChPress;
    s.RbPrev = s.Rpuz;
    StepBubble(s);
    EXPECT_EQ(s.H, 0.0);
}

} // namespace
