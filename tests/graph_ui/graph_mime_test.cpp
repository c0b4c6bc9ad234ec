// The drag contents: what the results tree and a graph window put into a drag comes back the
// same, and damaged bytes give nothing rather than a curve of garbage.
#include "graph/ui/GraphMime.h"

#include <gtest/gtest.h>

using namespace Graph;

namespace {

TCurveDrag SampleCurve() {
    TCurveDrag c;
    c.SourceProcess = 4242;
    c.SourceGraphId = 70000; // ids are 32 bits, beyond the old 16
    c.Key = 3;
    c.XAxis = Results::TAxisKind::Distance;
    c.Settings.YStep = 25;
    c.Settings.YMult = 1000.0;
    c.Settings.Visible = 0;
    c.Settings.Active = 1;
    SetLegendText(c.Settings, "Давление");
    SetUnitsText(c.Settings, "MPa");
    c.Points = {{0.f, 1.5f}, {0.5f, -2.25f}, {1.f, 3e-7f}};
    return c;
}

TEST(GraphMime, ResultNodeAndCurveComeBackTheSame) {
    const TResultNodeDrag column{"/p/calc1/dat-files", "i.dat", false, {{3, "I"}}};
    const TResultNodeDrag file{
        "/p/calc1/dat-files", "wave.dat", true, {{1, "P1"}, {2, "P2"}, {3, "Скорость"}}};
    for (const TResultNodeDrag& node : {column, file}) {
        const auto back = DecodeResultNode(EncodeResultNode(node));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, node);
    }

    const TCurveDrag curve = SampleCurve();
    const auto back = DecodeCurve(EncodeCurve(curve));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->SourceProcess, 4242);
    EXPECT_EQ(back->SourceGraphId, 70000);
    EXPECT_EQ(back->Key, 3);
    EXPECT_EQ(back->XAxis, Results::TAxisKind::Distance);
    EXPECT_EQ(back->Settings.YStep, 25);
    EXPECT_EQ(back->Settings.YMult, 1000.0);
    EXPECT_EQ(back->Settings.Visible, 0);
    EXPECT_EQ(back->Settings.Active, 1);
    EXPECT_EQ(LegendText(back->Settings), "Давление");
    EXPECT_EQ(UnitsText(back->Settings), "MPa");
    ASSERT_EQ(back->Points.size(), 3u);
    EXPECT_EQ(back->Points[1].Y, -2.25f);
    EXPECT_EQ(back->Points[2].Y, 3e-7f);
}

TEST(GraphMime, DamagedBytesGiveNothing) {
    const QByteArray node = EncodeResultNode({"/d", "f.dat", false, {{2, "U"}}});
    const QByteArray curve = EncodeCurve(SampleCurve());

    // Every cut-short drag is refused, as is one with bytes after its end.
    for (int n = 0; n < node.size(); ++n)
        EXPECT_FALSE(DecodeResultNode(node.left(n))) << "node cut at " << n;
    for (int n = 0; n < curve.size(); ++n)
        EXPECT_FALSE(DecodeCurve(curve.left(n))) << "curve cut at " << n;
    EXPECT_FALSE(DecodeResultNode(node + "x"));
    EXPECT_FALSE(DecodeCurve(curve + "x"));

    // A point count far beyond the bytes that follow is not believed.
    QByteArray huge = curve;
    const int countAt = curve.size() - 3 * 8 - 4;
    huge[countAt + 3] = char(0x7F);
    EXPECT_FALSE(DecodeCurve(huge));

    // The abscissa is never a node's column; the two types are not mistaken for each other.
    EXPECT_FALSE(DecodeResultNode(EncodeResultNode({"/d", "f.dat", false, {{0, "t"}}})));
    EXPECT_FALSE(DecodeResultNode(curve));
    EXPECT_FALSE(DecodeCurve(node));
}

} // namespace
