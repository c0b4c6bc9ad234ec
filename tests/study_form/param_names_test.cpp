// The names a study and the comparison give a model parameter: the dialog's label and unit, with
// the page added where another page's box reads the same.
#include "study/StudyFolder.h"
#include "study/form/ParamNames.h"
#include "study/form/StudyInput.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <set>

using namespace Study;

namespace {

// Maps a parameter's set name to its dialog field index, or -1 when StudyFieldBySetName finds
// none, so an unknown name fails the ASSERT_GE below instead of dereferencing an empty optional.
int FieldOf(const char* setName) {
    const auto f = StudyFieldBySetName(QString::fromUtf8(setName));
    return f ? f->Field : -1;
}

} // namespace

// Each heading is the label, then a comma and the unit when there is one; in these cases the
// shared labels carry their page in brackets, while gen.U, wire.Radius and the unitless
// trmat.AdiabK keep the bare label.
TEST(ParamNames, SharedLabelsTakeTheirPageAndUniqueOnesStayAsTheDialogShowsThem) {
    struct Case {
        const char* setName;
        const char* heading;
    };
    const Case cases[] = {
        {"mat.SSpeed", "Скорость звука (Материал), м/с"},
        {"trmat.SSpeed", "Скорость звука (Среда передачи волны), м/с"},
        {"mat.Density", "Плотность (Материал), кг/м3"},
        {"trmat.Density", "Плотность (Среда передачи волны), кг/м3"},
        {"wire.Density", "Плотность (Проводник), кг/м3"},
        // Told apart only by the case of a letter: a reader sees the same label.
        {"mat.CoefB", "Коэффициент b (Материал)"},
        {"trmat.CoefB", "коэффициент b (Среда передачи волны)"},
        {"gen.U", "Зарядное напряжение, кВ"},
        {"wire.Radius", "Диаметр, мм"},
        {"trmat.AdiabK", "Показатель адиабаты"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setName);
        const int field = FieldOf(c.setName);
        ASSERT_GE(field, 0);
        EXPECT_EQ(ParamNameOf(field).Heading(), QString::fromUtf8(c.heading));
    }
    // A field of -1, which names no box, gives an empty heading rather than failing.
    EXPECT_EQ(ParamNameOf(-1).Heading(), QString());
}

// Headings are compared case-folded, so two labels differing only in a letter's case, like the
// CoefB pair above, would still clash; a repeat makes insert return false and the failure prints
// the clashing heading.
TEST(ParamNames, NoTwoParametersAStudyMayVaryReadAlike) {
    std::set<QString> seen;
    for (const TStudyField& f : StudyFields()) {
        const QString heading = ParamNameOf(f.Field).Heading().toCaseFolded();
        EXPECT_TRUE(seen.insert(heading).second) << heading.toStdString();
    }
}

TEST(ParamNames, PointValuesOfBothSoundSpeedsSayWhichMediumEachIs) {
    std::string error;
    const std::vector<Study::TVariedParam> varied = {*Study::ParseVary("mat.SSpeed=3000", error),
                                                     *Study::ParseVary("trmat.SSpeed=1500", error)};
    const Study::TStudy study = Study::NewStudy("s", "m.cfg", 0, varied);
    // Point 0 takes the first value of each varied parameter; each part reads heading, equals
    // sign, value and unit, the parts joined by a semicolon, with 3000 and 1500 printed without
    // group separators even in the Russian locale.
    EXPECT_EQ(PointValuesText(study, 0, QLocale(QLocale::Russian, QLocale::Russia)),
              QStringLiteral("Скорость звука (Материал) = 3000 м/с; "
                             "Скорость звука (Среда передачи волны) = 1500 м/с"));
}
