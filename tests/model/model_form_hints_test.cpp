// The model dialog's tooltips against the checks a start makes: a value entered just inside the
// limit a tooltip states is taken, one just outside is refused, for every box.
#include "model/form/ModelFormHints.h"

#include "model/GridCheck.h"
#include "model/ModelChecks.h"
#include "model/form/ModelForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Model;

namespace {

const QLocale Comma(QLocale::Russian, QLocale::Russia);

int Field(const char* editName) {
    const int i = FormFieldIndex(QString::fromLatin1(editName));
    EXPECT_GE(i, 0) << editName;
    return i;
}

// The set the dialog takes from the new model's texts with some boxes changed.
TModelParams Entered(const std::vector<std::pair<const char*, double>>& changes) {
    TFormTexts texts = DefaultFormTexts(Comma);
    for (const auto& [name, value] : changes)
        texts[Field(name)] = *FormNumberText(value, Comma);
    TModelParams set{};
    EXPECT_EQ(TakeFormValues(texts, Comma, set), -1);
    return set;
}

// Whether the physical checks refuse the box's own parameter for its range.
bool RangeRefused(const TModelParams& set, int field) {
    const auto problems = CheckPhysics(set);
    return std::any_of(problems.begin(), problems.end(), [&](const TParamProblem& p) {
        return p.Param->Offset == DialogFields()[field].Offset &&
               p.Kind == TProblemKind::OutOfRange;
    });
}

} // namespace

TEST(ModelFormHintsTest, StatedLimitIsTheChecksLimitInTheBoxUnit) {
    for (int field = 0; field < FormFieldCount; ++field) {
        const char* name = DialogFields()[field].EditName;
        const std::optional<TRangeLimit> limit = FieldLimit(field);
        const QString allowed = FieldAllowedText(field, Comma);
        EXPECT_TRUE(FieldToolTip(field, Comma).contains(allowed)) << name;
        if (!limit) {
            EXPECT_TRUE(allowed.startsWith("Допустимо: любое число")) << name;
            for (double v : {-1e6, 0.0, 1e6})
                EXPECT_FALSE(RangeRefused(Entered({{name, v}}), field)) << name << " " << v;
            continue;
        }
        const QString bound = *FormNumberText(limit->Bound, Comma);
        EXPECT_TRUE(allowed.startsWith(
            "Допустимо: " + QString(limit->Inclusive ? "не меньше " : "больше ") + bound))
            << name << ": " << allowed.toStdString();
        const double step = std::max(std::abs(limit->Bound), 1.0) * 1e-6;
        const double inside = limit->Inclusive ? limit->Bound : limit->Bound + step;
        const double outside = limit->Inclusive ? limit->Bound - step : limit->Bound;
        EXPECT_FALSE(RangeRefused(Entered({{name, inside}}), field)) << name << " " << inside;
        EXPECT_TRUE(RangeRefused(Entered({{name, outside}}), field)) << name << " " << outside;
    }
    // The loop above saw limits: a scaled box, the diameter, and the one limit other than zero.
    EXPECT_TRUE(FieldLimit(Field("EditCgen")));
    EXPECT_TRUE(FieldLimit(Field("EditDiameterW")));
    ASSERT_TRUE(FieldLimit(Field("EditAdiabK")));
    EXPECT_EQ(FieldLimit(Field("EditAdiabK"))->Bound, 1);
}

TEST(ModelFormHintsTest, GridConditionsMatchTheChecksBeforeAStart) {
    using Model::TGridProblem;
    struct TCase {
        std::vector<std::pair<const char*, double>> Boxes; // mm and um as shown
        bool TooLong, StepSmaller, ShorterThanCell;
    };
    // Totals of 1000 mm and equal steps pass; the material extent may be exactly one cell.
    const TCase cases[] = {
        {{{"EditLengthTrMat", 500}, {"EditLengthMat", 500}}, false, false, false},
        {{{"EditLengthTrMat", 500}, {"EditLengthMat", 500.001}}, true, false, false},
        {{{"EditStepTrMat", 40}, {"EditStepMat", 40}}, false, false, false},
        {{{"EditStepTrMat", 40.01}, {"EditStepMat", 40}}, false, true, false},
        {{{"EditStepMat", 40}, {"EditLengthMat", 0.04}}, false, false, false},
        {{{"EditStepMat", 40}, {"EditLengthMat", 0.0399}}, false, false, true},
    };
    for (const TCase& c : cases) {
        const TModelParams set = Entered(c.Boxes);
        const auto grid = Model::CheckGrid(set.Grid);
        const auto problems = CheckPhysics(set);
        const std::string what = c.Boxes.begin()->first;
        EXPECT_EQ(std::count(grid.begin(), grid.end(), TGridProblem::TotalTooLong) == 1, c.TooLong)
            << what;
        EXPECT_EQ(std::count(grid.begin(), grid.end(), TGridProblem::MaterialStepSmaller) == 1,
                  c.StepSmaller)
            << what;
        EXPECT_EQ(std::any_of(problems.begin(), problems.end(),
                              [](const TParamProblem& p) {
                                  return p.Kind == TProblemKind::ShorterThanOneCell;
                              }),
                  c.ShorterThanCell)
            << what;
    }
    // The boxes the conditions above involve say so.
    const struct {
        const char* Box;
        const char* Says;
    } stated[] = {
        {"EditLengthTrMat", "вместе с расстоянием в материале не больше 1000 мм"},
        {"EditLengthMat", "вместе с расстоянием в передающей среде не больше 1000 мм"},
        {"EditLengthMat", "не меньше шага по сетке материала"},
        {"EditStepTrMat", "не больше шага по сетке материала"},
        {"EditStepMat", "не меньше шага по сетке передающей среды"},
    };
    for (const auto& s : stated)
        EXPECT_TRUE(FieldAllowedText(Field(s.Box), Comma).contains(QString::fromUtf8(s.Says)))
            << s.Box << ": " << s.Says;
}
