// The wave scheme: the node and cell updates on hand-made states, the equations of state, the
// artificial viscosity, the plastic return and the free outer surface.
#include "engine/WaveScheme.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using EngineTest::FreshDir;
using EngineTest::TTestEngine;

namespace {

// A set-up state of the default model (fine grid of the medium, front at node 5), with a fixed
// step; the tests then shape the fields they need.
class WaveSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        TModelParams p = DefaultDialogModel();
        p.Time.EndTime = 0;
        ASSERT_EQ(Engine.Setup(p, FreshDir("waves").string()), EEngineSetup::Ok);
        S().tau = 1e-9;
        S().tau2 = 1e-18;
        // cells 2..N1 at rest at the medium's reference volume (set-up leaves cell N1 empty)
        for (int i = 2; i <= S().N1; ++i)
            S().VCell[i] = 1 / S().P.TrDensity;
    }
    void TearDown() override { Engine.Run(); }
    TEngineState& S() { return Engine.S(); }

    // Makes the cells from `from` on material cells, at rest at the material's reference volume.
    void MakeMaterial(int from) {
        S().TwoLayer = 1;
        S().NInt = from;
        for (int i = from; i < MaxNodes; ++i)
            S().VCell[i] = 1 / S().P.MatDensity;
    }

    TTestEngine Engine;
};

TEST_F(WaveSchemeTest, TheChannelPressurePushesOnlyTheBoundaryNode) {
    TEngineState& s = S();
    s.NAct = 10;
    s.PCell[1] = 2e8;
    s.VCell[10] = 0.123; // cell NAct is not computed
    s.ECell[10] = 5;
    const double r2 = s.RNode[2];
    const double r11 = s.RNode[11];
    StepWaves(s);
    const double u2 = 0 - s.tau / (s.P.TrDensity * s.DeltaR) * (r2 / s.RLag[2]) * (0 - 2e8);
    EXPECT_EQ(s.UNode[2], u2);
    EXPECT_EQ(s.RNode[2], r2 + u2 * s.tau);
    for (int i = 3; i <= 11; ++i)
        EXPECT_EQ(s.UNode[i], 0.0) << i;
    EXPECT_EQ(s.RNode[11], r11); // beyond the front
    EXPECT_EQ(s.RNode[1], 0.0);
    EXPECT_EQ(s.UNode[1], 0.0);

    // Only cell 2 changes; cells from NAct on keep their values.
    EXPECT_LT(s.VCell[2], 1 / s.P.TrDensity);
    EXPECT_GT(s.PCell[2], 0.0);
    EXPECT_GT(s.QCell[2], 0.0); // compressed with a velocity jump
    for (int i = 3; i <= 9; ++i) {
        EXPECT_EQ(s.PCell[i], 0.0) << i;
        EXPECT_EQ(s.QCell[i], 0.0) << i;
    }
    EXPECT_EQ(s.VCell[10], 0.123);
    EXPECT_EQ(s.ECell[10], 5.0);
}

TEST_F(WaveSchemeTest, ViscosityActsOnlyOnCompressionWithAVelocityJump) {
    TEngineState& s = S();
    s.NAct = 6;
    const double vt = 1 / s.P.TrDensity;
    // Cell 2 expands (nodes moved apart), cell 3 is compressed by its outer node's velocity,
    // cell 4 by a velocity jump of 20 m/s. No pressure acts, so the velocities stay.
    s.RNode[2] -= 1e-7;
    s.UNode[4] = -10;
    s.RNode[4] -= 1e-7;
    s.RNode[5] -= 2e-7;
    s.UNode[5] = -30;
    StepWaves(s);
    EXPECT_EQ(s.UNode[4], -10.0);
    EXPECT_GT(s.VCell[2], vt);
    EXPECT_EQ(s.QCell[2], 0.0);
    EXPECT_LT(s.PCell[2], 0.0); // tension in an expanded cell
    EXPECT_LT(s.VCell[3], vt);
    EXPECT_EQ(s.QCell[3], 72 * (-10.0 * -10.0) / (s.VCell[3] + vt)); // du between nodes 3, 4
    EXPECT_LT(s.VCell[4], vt);
    EXPECT_EQ(s.QCell[4], 72 * (-20.0 * -20.0) / (s.VCell[4] + vt));

    // Cell 3 compressed further by both its nodes moving inward together: no velocity jump.
    for (int i = 1; i <= 6; ++i)
        s.PCell[i] = s.QCell[i] = 0;
    s.UNode[3] = -10;
    s.VCell[3] = vt;
    StepWaves(s);
    EXPECT_LT(s.VCell[3], vt);
    EXPECT_EQ(s.QCell[3], 0.0);
}

TEST_F(WaveSchemeTest, EnergyFollowsThePressureWork) {
    TEngineState& s = S();
    s.NAct = 4;
    s.PCell[2] = 5e6;
    s.ECell[2] = 100;
    s.RNode[3] -= 2e-7;
    StepWaves(s);
    const double vt = 1 / s.P.TrDensity;
    const double v = s.VCell[2];
    EXPECT_EQ(s.ECell[2], 100 - ((5e6 + s.PCell[2]) / 2 + s.QCell[2]) * (v - vt));
    EXPECT_EQ(s.WCell[2], s.W2Cell[2] + s.W1Cell[2] + s.ECell[2]);
    EXPECT_EQ(s.W1Cell[2], 0.0); // no deviator work in the liquid
}

TEST(WaveScheme, PressuresVanishAtTheReferenceDensity) {
    const struct {
        double Rho, A, B;
    } media[] = {{940, 2901, 1.481}, {1000, 1500, 2.0}, {2200, 2330, 1.51}, {2000, 2300, 1.5}};
    for (const auto& m : media) {
        EXPECT_EQ(TransferMediumPressure(1 / m.Rho, m.Rho, m.A, m.B), 0.0) << m.Rho;
        EXPECT_EQ(MaterialPressure(1 / m.Rho, m.Rho, m.A, m.B), 0.0) << m.Rho;
        // Both forms are the same Hugoniot: compression gives positive pressure.
        for (const double ratio : {0.9, 0.99, 1.05}) {
            const double v = ratio / m.Rho;
            const double pt = TransferMediumPressure(v, m.Rho, m.A, m.B);
            const double pm = MaterialPressure(v, m.Rho, m.A, m.B);
            EXPECT_NEAR(pt, pm, 1e-9 * std::abs(pm)) << m.Rho << " " << ratio;
            EXPECT_EQ(pt > 0, ratio < 1);
        }
    }
}

TEST_F(WaveSchemeTest, TheMaterialReturnsToTheYieldSurface) {
    TEngineState& s = S();
    MakeMaterial(2);
    s.NAct = 3; // cell 2 only, stretched radially by its outer node
    const double y = s.P.Y;
    const double limit = 2.0 / 3.0 * (y * y);
    const auto stretch = [&](double velocity) {
        for (int i = 1; i <= 3; ++i) {
            s.PCell[i] = s.QCell[i] = 0;
            s.S1Dev[i] = s.S2Dev[i] = s.S3Dev[i] = 0;
            s.UNode[i] = 0;
            s.RNode[i] = s.RLag[i];
        }
        s.VCell[2] = 1 / s.P.MatDensity;
        s.UNode[3] = velocity; // no force acts: the node keeps it over the step
        StepWaves(s);
    };
    const auto j = [&] {
        return s.S2Dev[2] * s.S2Dev[2] + s.S3Dev[2] * s.S3Dev[2] + s.S1Dev[2] * s.S1Dev[2];
    };

    // A small strain stays elastic: the deviators are the plain elastic increments.
    stretch(5);
    const double v = s.VCell[2], v0 = 1 / s.P.MatDensity;
    const double e = (v - v0) / (0.5 * (v + v0) * 3.0);
    EXPECT_EQ(s.S1Dev[2], 0 + 2 * s.P.G * (s.Eps1Rate[2] * s.tau - e));
    EXPECT_EQ(s.S2Dev[2], 0 + 2 * s.P.G * (s.Eps2Rate[2] * s.tau - e));
    EXPECT_EQ(s.S3Dev[2], -s.S1Dev[2] - s.S2Dev[2]);
    EXPECT_GT(j(), 0.0);
    EXPECT_LT(j(), limit);

    // A large one is returned radially onto the von Mises surface.
    stretch(500);
    EXPECT_NEAR(j(), limit, 1e-12 * limit);
    EXPECT_NEAR(s.S1Dev[2] + s.S2Dev[2] + s.S3Dev[2], 0.0, 1e-9 * y);
    EXPECT_GT(s.S1Dev[2], 0.0);

    // With no strength the material is a fluid: every deviator is returned to zero.
    s.P.Y = 0;
    stretch(500);
    EXPECT_EQ(s.S1Dev[2], 0.0);
    EXPECT_EQ(s.S2Dev[2], 0.0);
    EXPECT_EQ(s.S3Dev[2], 0.0);
}

TEST_F(WaveSchemeTest, AUniformMaterialStateWithEqualDeviatorsHasNoHoopForce) {
    TEngineState& s = S();
    MakeMaterial(3);
    s.NAct = 20;
    // Uniform pressure, viscosity and radial deviator; the tangential one as given.
    const auto uniform = [&](double s2) {
        for (int i = 1; i <= 25; ++i) {
            s.PCell[i] = 1e6;
            s.QCell[i] = 2e5;
            s.S1Dev[i] = i >= 3 ? 3e5 : 0;
            s.S2Dev[i] = i >= 3 ? s2 : 0;
            s.UNode[i] = 0;
            s.RNode[i] = s.RLag[i];
        }
    };
    uniform(3e5);
    StepWaves(s);
    for (int i = 4; i <= 20; ++i)
        EXPECT_EQ(s.UNode[i], 0.0) << i;
    // Unequal deviators pull the nodes outward through the hoop term.
    uniform(0);
    StepWaves(s);
    for (int i = 4; i <= 20; ++i)
        EXPECT_GT(s.UNode[i], 0.0) << i;
}

TEST_F(WaveSchemeTest, TheGhostCellMakesTheOuterSurfaceFree) {
    TEngineState& s = S();
    const int n = s.NTot;
    s.PCell[n - 1] = 7e6;
    s.QCell[n - 1] = 3e5;
    s.S1Dev[n - 1] = -2e5;
    s.S2Dev[n] = 11;
    UpdateGhostCell(s);
    EXPECT_EQ(s.PCell[n], -7e6);
    EXPECT_EQ(s.QCell[n], -3e5);
    EXPECT_EQ(s.S1Dev[n], 2e5);
    EXPECT_EQ(s.S2Dev[n], 11.0);
}

} // namespace
