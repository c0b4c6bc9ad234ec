// The values of a study's varied parameters and the order of its points.
#include "model/ModelParams.h"
#include "study/StudyPoints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Study;

TEST(StudyGrid, VaryTextsGiveTheirValuesExactly) {
    struct Case {
        const char* Text;
        std::vector<double> Values;
    };
    // A FROM:TO:COUNT text gives COUNT evenly spaced values including both ends. 10000:20000:5
    // steps by 2500, and 3:1:3 runs downwards. With :log the ratio is even instead. A count of 1
    // gives FROM alone, and the list form keeps each sign as written.
    const Case cases[] = {
        {"gen.U=10000:20000:5", {10000, 12500, 15000, 17500, 20000}},
        // The inner values as written by hand, not the sums' neighbours of them.
        {"gen.U=0.1:0.5:5", {0.1, 0.2, 0.3, 0.4, 0.5}},
        {"gen.U=3:1:3", {3, 2, 1}},
        {"gen.C=1e-7:1e-4:4:log", {1e-7, 1e-6, 1e-5, 1e-4}},
        {"gen.C=1e3:1e6:4:log", {1e3, 1e4, 1e5, 1e6}},
        {"gen.U=5:9:1", {5}},
        {"gen.U=1e4,+2.5e4,-3", {1e4, 2.5e4, -3}},
        {"wire.Length=7", {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string error;
        // ParseVary returns an empty result and fills error when the text is refused. On success
        // error must stay empty.
        const auto p = ParseVary(c.Text, error);
        ASSERT_TRUE(p) << error;
        EXPECT_TRUE(error.empty());
        // The exact comparison means 0.2, 0.3 and 0.4 must equal those decimals as written. A sum
        // of steps may land one representable double away.
        EXPECT_EQ(p->Values, c.Values); // bit for bit
    }
    // Whatever the rounding on the way, the ends are exactly FROM and TO.
    for (const char* text :
         {"gen.U=0.1:0.7:7", "gen.U=0.3:7.7:9:log", "gen.C=3e-7:1.1e-5:13:log"}) {
        SCOPED_TRACE(text);
        std::string error;
        const auto p = ParseVary(text, error);
        ASSERT_TRUE(p) << error;
        double from = 0, to = 0;
        const std::string s(text);
        // The positions of '=' and the first two colons cut out the FROM and TO texts, parsed here
        // the same way the study's numbers are.
        const auto a = s.find('='), b = s.find(':'), c = s.find(':', b + 1);
        ASSERT_TRUE(ParseFiniteNumber(s.substr(a + 1, b - a - 1), from));
        ASSERT_TRUE(ParseFiniteNumber(s.substr(b + 1, c - b - 1), to));
        EXPECT_EQ(p->Values.front(), from);
        EXPECT_EQ(p->Values.back(), to);
        // FROM is below TO in each text, so the values must rise strictly, even where rounding
        // pushes an inner value.
        for (std::size_t i = 1; i < p->Values.size(); ++i)
            EXPECT_LT(p->Values[i - 1], p->Values[i]);
    }
}

TEST(StudyGrid, BadVaryTextsAreRefusedWithWhatIsWrong) {
    struct Case {
        const char* Text;
        const char* Error; // a part of the message
    };
    // Shape errors quote the expected form, while number errors quote the offending text with its
    // parameter. A count must be a whole number of 1 or more, and log steps refuse a FROM or TO at
    // or below 0.
    const Case cases[] = {
        {"gen.U", "expected NAME=FROM:TO:COUNT[:log] or NAME=V1,V2,..."},
        {"gen.U=", "expected NAME=FROM:TO:COUNT[:log]"},
        {"gen.Volts=1,2", "unknown parameter 'gen.Volts' (kelvaro-run --list MODEL.cfg"},
        {"gen.U=1:2", "expected NAME=FROM:TO:COUNT"},
        {"gen.U=1:2:3:log:x", "expected NAME=FROM:TO:COUNT"},
        {"gen.U=1:2:3,4", "expected NAME=FROM:TO:COUNT"},
        {"gen.U=1:2:0", "the count '0' must be a whole number of 1 or more"},
        {"gen.U=1:2:2.5", "the count '2.5' must be a whole number"},
        {"gen.U=1:2:3:lin", "unknown step kind 'lin'"},
        {"gen.U=0:2:3:log", "logarithmic steps need FROM and TO above 0"},
        {"gen.U=1:-2:3:log", "logarithmic steps need FROM and TO above 0"},
        {"gen.U=1,5 kV", "--vary gen.U: '5 kV' is not a number"},
        {"gen.U=1:2,5:3", "expected NAME=FROM:TO:COUNT"},
        {"gen.U=1:x:3", "--vary gen.U: 'x' is not a number"},
        {"gen.U=inf:2:3", "'inf' must be a finite number"},
        {"gen.U=1,nan", "'nan' must be a finite number"},
        {"gen.U=1e999,2", "--vary gen.U: '1e999' must be a finite number"},
        {"gen.U=1:-1230000e303:3", "--vary gen.U: '-1230000e303' must be a finite number"},
        {"gen.U=1,,2", "an empty value in the list"},
        {"gen.U=1:2:1001", "the study would have 1001 points; at most 1000 are allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string error;
        EXPECT_FALSE(ParseVary(c.Text, error));
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
    // A list is counted before its values are kept.
    std::string list = "gen.U=1";
    // Starting from 1, the loop adds 1000 more for 1001 values. The message gives the point count,
    // showing the list is refused by its length.
    for (int i = 0; i < 1000; ++i)
        list += ",1";
    std::string error;
    EXPECT_FALSE(ParseVary(list, error));
    EXPECT_NE(error.find("1001 points"), std::string::npos) << error;
}

TEST(StudyGrid, PointsAreEveryCombinationWithTheFirstParameterSlowest) {
    // Two values times three make 6 points.
    const std::vector<TVariedParam> varied = {{"gen.U", {1e4, 2e4}}, {"gen.C", {1e-7, 2e-7, 3e-7}}};
    EXPECT_EQ(CheckVaried(varied), "");
    ASSERT_EQ(PointCount(varied), 6);
    // Point i takes gen.U value i/3 and gen.C value i%3. For i = 5 that gives (1, 2), so 2e4 and
    // 3e-7.
    const std::vector<std::vector<double>> expected = {{1e4, 1e-7}, {1e4, 2e-7}, {1e4, 3e-7},
                                                       {2e4, 1e-7}, {2e4, 2e-7}, {2e4, 3e-7}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PointValues(varied, i), expected[i]) << i;

    // A point changes its parameters' fields and nothing else.
    const auto changes = PointChanges(varied, PointValues(varied, 5));
    EXPECT_EQ(ChangesText(changes), "gen.U=20000 gen.C=3e-07");
    const Model::TModelParams base = Model::DefaultDialogModel();
    Model::TModelParams params = base;
    // ApplyChanges writes each listed field of a model parameter set and leaves everything else
    // alone.
    ApplyChanges(params, changes);
    EXPECT_EQ(params.Gen.U, 2e4);
    EXPECT_EQ(params.Gen.C, 3e-7);
    // Both fields are put back, so that memcmp can show no other byte of the copy was touched.
    params.Gen.U = base.Gen.U, params.Gen.C = base.Gen.C;
    EXPECT_EQ(std::memcmp(&params, &base, sizeof params), 0);
    // ChangesText and ParseChanges must invert each other.
    EXPECT_EQ(ParseChanges(ChangesText(changes)), changes);
    // Refused texts include a field given twice, a missing value, an unknown field, a non-finite
    // value and a double blank between changes.
    for (const char* bad : {"gen.U=1 gen.U=2", "gen.U", "gen.Q=1", "gen.U=nan", "gen.U=1  gen.C=2"})
        EXPECT_FALSE(ParseChanges(bad)) << bad;
}

// The model dialog's sound-speed box also sets its medium's CoefA: a study recording that link
// makes each point change both fields to the one value, and the name text says so.
TEST(StudyGrid, ALinkedParameterChangesBothFieldsOfThePoint) {
    struct Case {
        const char* Text;
        const char* Primary; // "" when the text is refused
        const char* Linked;
    };
    const Case cases[] = {
        {"gen.U", "gen.U", ""},
        {"mat.SSpeed+mat.CoefA", "mat.SSpeed", "mat.CoefA"},
        {"trmat.SSpeed+trmat.CoefA", "trmat.SSpeed", "trmat.CoefA"},
        {"mat.SSpeed+trmat.CoefA", "", ""}, // the other medium's coefficient
        {"gen.U+mat.CoefA", "", ""},        // a box that sets no second field
        {"mat.SSpeed+", "", ""},
        {"mat.SSpeed+mat.CoefA+mat.CoefA", "", ""},
        {"gen.X+mat.CoefA", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto p = ParseVariedName(c.Text);
        // An empty Primary means ParseVariedName must refuse the text.
        ASSERT_EQ(bool(p), *c.Primary != '\0');
        if (!p) continue;
        EXPECT_EQ(p->Name, c.Primary);
        EXPECT_EQ(p->Linked, c.Linked);
        // VariedNameText must give back exactly the text that was parsed.
        EXPECT_EQ(VariedNameText(*p), c.Text);
    }

    const std::vector<TVariedParam> varied = {{"mat.SSpeed", {2000, 2500}, "mat.CoefA"},
                                              {"gen.U", {1e4}, ""}};
    EXPECT_EQ(CheckVaried(varied), "");
    // gen.U has one value, so point 1 is mat.SSpeed value 1, which is 2500.
    const auto changes = PointChanges(varied, PointValues(varied, 1));
    EXPECT_EQ(ChangesText(changes), "mat.SSpeed=2500 mat.CoefA=2500 gen.U=10000");
    EXPECT_EQ(ParseChanges(ChangesText(changes)), changes);
    Model::TModelParams params = Model::DefaultDialogModel();
    ApplyChanges(params, changes);
    EXPECT_EQ(params.Mat.SSpeed, 2500);
    EXPECT_EQ(params.Mat.CoefA, 2500);
    // Only the coefficient of the medium whose speed is varied may change.
    EXPECT_NE(params.TrMat.CoefA, 2500);
}

TEST(StudyGrid, WhichParameterSetsMakeAStudy) {
    // values(n) is n copies of 1.0. The check counts values and does not look at them.
    const auto values = [](int n) { return std::vector<double>(n, 1.0); };
    struct Case {
        const char* What;
        std::vector<TVariedParam> Varied;
        const char* Error; // "" when the set makes a study
    };
    // 40 times 25 is exactly 1000 and allowed, while 7 times 143 is 1001. A linked field also
    // varied on its own is refused, and two speeds each linked to their own medium's coefficient
    // are accepted.
    const Case cases[] = {
        {"1000 points", {{"gen.U", values(40)}, {"gen.C", values(25)}}, ""},
        {"1001 points",
         {{"gen.U", values(7)}, {"gen.C", values(143)}},
         "the study would have 1001 points; at most 1000 are allowed"},
        {"none", {}, "no parameter to vary"},
        {"one twice", {{"gen.U", values(2)}, {"gen.U", values(3)}}, "gen.U: given twice"},
        {"four",
         {{"gen.U", values(2)}, {"gen.C", values(2)}, {"gen.L", values(2)}, {"gen.R", values(2)}},
         ""},
        {"five",
         {{"gen.U", values(2)},
          {"gen.C", values(2)},
          {"gen.L", values(2)},
          {"gen.R", values(2)},
          {"time.EndTime", values(2)}},
         "at most 4 parameters"},
        {"a field and the speed linked to it",
         {{"mat.CoefA", values(2)}, {"mat.SSpeed", values(2), "mat.CoefA"}},
         "set the same field"},
        {"both sound speeds",
         {{"mat.SSpeed", values(2), "mat.CoefA"}, {"trmat.SSpeed", values(2), "trmat.CoefA"}},
         ""},
        {"a link the dialog does not make",
         {{"gen.U", values(2), "mat.CoefA"}},
         "does not set 'mat.CoefA'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string error = CheckVaried(c.Varied);
        // An empty expected message means the set must be accepted with an empty result.
        if (*c.Error == '\0')
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
}
