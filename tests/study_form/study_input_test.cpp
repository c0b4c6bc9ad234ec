// The study dialog's parameters: which boxes a study varies, values typed in the dialog's units
// with the user's decimal separator, and the refused points' list.
#include "model/ModelFields.h"
#include "model/ModelParams.h"
#include "study/StudyFolder.h"
#include "study/form/StudyInput.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <unistd.h>

#include <chrono>
#include <filesystem>

using namespace Study;
using Study::TVariedParam;

namespace {

// A result of -1 marks a name with no study field, which ReadVaried refuses as a parameter that
// cannot be varied (see the last refusal case below).
int FieldOf(const char* setName) {
    const auto f = StudyFieldBySetName(QString::fromUtf8(setName));
    return f ? f->Field : -1;
}

// Russian writes decimals with a comma and English with a point; the cases pass one of these
// explicitly, so parsing follows the given locale and not the machine's.
const QLocale Ru(QLocale::Russian, QLocale::Russia);
const QLocale En(QLocale::English, QLocale::UnitedStates);

} // namespace

// For every offered box, the set name must be a known model parameter, the page must be named, and
// 3.7 converted from the dialog's unit to the held unit and back must return 3.7, so the two
// conversions stay inverse.
TEST(StudyFields, EveryOfferedBoxSetsOneFieldAndItsValueComesBackAsShown) {
    const std::vector<TStudyField> fields = StudyFields();
    ASSERT_EQ(fields.size(), 30u) << "every box of the model dialog";
    for (const TStudyField& f : fields) {
        SCOPED_TRACE(f.Title().toStdString());
        EXPECT_NE(Model::FindModelParam(f.SetName.toStdString()), nullptr);
        EXPECT_FALSE(f.Page.isEmpty());
        EXPECT_DOUBLE_EQ(ShownValue(f.Field, HeldValue(f.Field, 3.7)), 3.7);
    }
    // Both media's sound speed boxes share one label, and each links to the CoefA of its own
    // medium, which ReadVaried then reports as Linked.
    for (const char* medium : {"mat", "trmat"}) {
        const auto speed = StudyFieldBySetName(QString::fromUtf8(medium) + ".SSpeed");
        ASSERT_TRUE(speed) << medium;
        EXPECT_EQ(speed->Label, QStringLiteral("Скорость звука"));
        EXPECT_EQ(speed->LinkedName, QString::fromUtf8(medium) + ".CoefA");
    }
    // The wire.Radius box is shown as a diameter in millimetres, while the held value stays a
    // radius: 0,2 to 0,4 mm below is held as 1e-4 to 2e-4.
    const auto diameter = StudyFieldOf(FieldOf("wire.Radius"));
    ASSERT_TRUE(diameter);
    EXPECT_EQ(diameter->Label, QStringLiteral("Диаметр"));
    EXPECT_EQ(diameter->Unit, QStringLiteral("мм"));
}

TEST(StudyFields, TypedValuesBecomeTheHeldValuesOfTheField) {
    struct Case {
        const char* name;
        const char* setName;
        TRangeInput in;
        const QLocale* locale;
        std::vector<double> held;
        const char* linked = ""; // the field the box sets along with it
    };
    // Worked example: gen.U from 10 to 20 in 3 linear steps is 10, 15, 20 kV, held as 1e4, 1.5e4,
    // 2e4; gen.C from 0,1 to 10 in 3 log steps is one value per decade, held as 1e-7, 1e-6, 1e-5.
    const Case cases[] = {
        {"kilovolts, linear",
         "gen.U",
         {0, "10", "20", 3, EStepKind::Linear, {}},
         &Ru,
         {1e4, 1.5e4, 2e4}},
        {"decimal comma", "gen.U", {0, "12,5", "12,5", 1, EStepKind::Linear, {}}, &Ru, {12500}},
        {"decimal point in English",
         "gen.U",
         {0, "12.5", "13.5", 2, EStepKind::Linear, {}},
         &En,
         {12500, 13500}},
        {"diameter in mm is the radius in m",
         "wire.Radius",
         {0, "0,2", "0,4", 2, EStepKind::Linear, {}},
         &Ru,
         {1e-4, 2e-4}},
        {"logarithmic", "gen.C", {0, "0,1", "10", 3, EStepKind::Log, {}}, &Ru, {1e-7, 1e-6, 1e-5}},
        {"list with ; between comma decimals",
         "gen.U",
         {0, {}, {}, 0, EStepKind::List, "1,5; 2;2,5 "},
         &Ru,
         {1500, 2000, 2500}},
        {"the material's sound speed sets its CoefA too",
         "mat.SSpeed",
         {0, "2000", "3000", 3, EStepKind::Linear, {}},
         &Ru,
         {2000, 2500, 3000},
         "mat.CoefA"},
    };
    // Each case is copied because its field index is filled in from the set name before reading.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.in.Field = FieldOf(c.setName);
        const TVariedRead r = ReadVaried(c.in, *c.locale);
        ASSERT_TRUE(r.Varied) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.isEmpty());
        EXPECT_EQ(r.Varied->Name, c.setName);
        EXPECT_EQ(r.Varied->Linked, c.linked);
        ASSERT_EQ(r.Varied->Values.size(), c.held.size());
        for (std::size_t i = 0; i < c.held.size(); ++i)
            EXPECT_NEAR(r.Varied->Values[i], c.held[i], 1e-12 * std::abs(c.held[i]));
    }
}

TEST(StudyFields, UnusableTextsAreRefusedInTheDialogsWords) {
    struct Case {
        TRangeInput in;
        const char* error;
    };
    // All texts are read with the Russian locale; a count of 0 is outside the allowed 1 to 1000, a
    // log step refuses a From of 0, and a list of only separators counts as empty.
    const int u = FieldOf("gen.U");
    const Case cases[] = {
        {{u, "abc", "20", 3, EStepKind::Linear, {}}, "От: введите число."},
        {{u, "10", "", 3, EStepKind::Linear, {}}, "До: введите число."},
        {{u, "10.5", "20", 3, EStepKind::Linear, {}}, "От: введите число."}, // a point in Russian
        {{u, "10", "20", 0, EStepKind::Linear, {}}, "Число значений должно быть от 1 до 1000."},
        {{u, "0", "20", 3, EStepKind::Log, {}}, "Логарифмический шаг требует значений больше 0."},
        {{u, {}, {}, 0, EStepKind::List, " ; "}, "Список значений пуст."},
        {{u, {}, {}, 0, EStepKind::List, "1; x"}, "Значение «x» списка не число."},
        {{-1, "1", "2", 2, EStepKind::Linear, {}}, "Этот параметр нельзя менять в серии."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const TVariedRead r = ReadVaried(c.in, Ru);
        // A refusal yields no varied parameter and exactly the message the dialog shows.
        EXPECT_FALSE(r.Varied);
        EXPECT_EQ(r.Error, QString::fromUtf8(c.error));
    }
}

// Refusal index 1 is shown as point 2, since the reader counts from one; with gen.U at 1e4 and 2e4
// and one radius, that point is 20 kV with a 0,2 mm diameter.
TEST(StudyFields, RefusedPointsAreListedWithTheirValuesAndReasonInTheDialogsUnits) {
    std::string error;
    std::vector<TVariedParam> varied = {*Study::ParseVary("gen.U=1e4,2e4", error),
                                        *Study::ParseVary("wire.Radius=1e-4", error)};
    const Study::TStudy study = Study::NewStudy("s", "m.cfg", 0, varied);
    Study::TPointRefusal r;
    r.Index = 1;
    r.Reason = "Шаг сетки слишком мал.\nУменьшите длину.";
    // The reason's line break turns into a space after a full stop, keeping the text on one line.
    EXPECT_EQ(RefusedPointsText(study, {r}, Ru),
              QStringLiteral("Точка 2: Зарядное напряжение = 20 кВ; Диаметр = 0,2 мм — "
                             "Шаг сетки слишком мал. Уменьшите длину."));
    // Phrases without a full stop are still told apart.
    r.Reason = "мало узлов\nдлинный шаг";
    EXPECT_TRUE(
        RefusedPointsText(study, {r}, Ru).endsWith(QStringLiteral("— мало узлов; длинный шаг")));
}

TEST(StudyFields, DefaultNameIsAPlainFolderNameFromTheTime) {
    // The name is built from the given time using only digits, dashes and underscores, and the
    // empty problem text from StudyNameProblem shows it is accepted as a study name.
    const QString name = DefaultStudyName(QDateTime(QDate(2026, 5, 14), QTime(9, 30, 5)));
    EXPECT_EQ(name, QStringLiteral("Серия_2026-05-14_09-30-05"));
    EXPECT_EQ(Study::StudyNameProblem(name.toStdString()), "");
}

// The dialog starts from the last study: its values come back as the fields that make them, and
// made again from those fields they are the same values.
TEST(StudyChoice, ALastStudysValuesComeBackAsTheFieldsThatMakeThem) {
    struct Case {
        const char* What;
        const char* Vary;
        EStepKind Steps;
        const char* From;
        const char* To;
        int Count;
    } const cases[] = {
        {"equal steps", "gen.U=1e4:2e4:5", EStepKind::Linear, "10", "20", 5},
        {"a decade in three", "gen.C=1e-7:1e-5:3:log", EStepKind::Log, "0,1", "10", 3},
        {"uneven values", "gen.U=1e4,1.25e4,2e4", EStepKind::List, "10", "20", 3},
        {"one value", "wire.Radius=1e-4", EStepKind::Linear, "0,2", "0,2", 1},
    };
    // The dialog's row is recovered from the values: even spacing gives Linear, one value per
    // decade gives Log, uneven values give List with From and To at the ends, and a single value
    // is Linear with From equal to To.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::string error;
        const auto varied = Study::ParseVary(c.Vary, error);
        ASSERT_TRUE(varied) << error;
        Study::TStudy study = Study::NewStudy("s", "m.cfg", 0, {*varied});
        study.SbatchWords = {"--partition=short", "--time=1:00:00"};
        const std::optional<TStudyChoice> choice = ChoiceOfStudy(study, Ru);
        ASSERT_TRUE(choice);
        const TRowChoice& row = choice->Rows[0];
        EXPECT_EQ(row.Steps, c.Steps);
        EXPECT_EQ(row.From, QString::fromUtf8(c.From));
        EXPECT_EQ(row.To, QString::fromUtf8(c.To));
        EXPECT_EQ(row.Count, c.Count);
        EXPECT_EQ(choice->Rows[1].Field, -1) << "no second parameter";
        EXPECT_FALSE(choice->OnCluster);
        // The sbatch words come back as one space-joined text for the dialog's box.
        EXPECT_EQ(choice->Sbatch, QStringLiteral("--partition=short --time=1:00:00"));
        // Reading the recovered row again must rebuild the original values, closing the loop of
        // parse, choice and read.
        const TVariedRead again =
            ReadVaried({row.Field, row.From, row.To, row.Count, row.Steps, row.List}, Ru);
        ASSERT_TRUE(again.Varied) << again.Error.toStdString();
        ASSERT_EQ(again.Varied->Values.size(), varied->Values.size());
        for (std::size_t i = 0; i < varied->Values.size(); ++i)
            EXPECT_NEAR(again.Varied->Values[i], varied->Values[i], 1e-9 * varied->Values[i]);
    }
}

TEST(StudyChoice, TheLastStudyIsTheOneMadeLastAndThePreviewCountsItsPoints) {
    // Of this process alone: the test runs in two locales at once.
    const std::string project =
        ::testing::TempDir() + "study_choice_last_" + std::to_string(::getpid());
    std::filesystem::remove_all(project);
    std::filesystem::create_directories(project);
    // An empty project folder has no last study.
    EXPECT_FALSE(LastStudy(project));
    std::string error;
    const auto volts = *Study::ParseVary("gen.U=1e4:2e4:3", error);
    const auto caps = *Study::ParseVary("gen.C=1e-7,2e-7", error);
    // Made first, but named after the other: the name does not decide.
    ASSERT_EQ(Study::CreateStudy(project, "b", "m.cfg", Model::DefaultDialogModel(), {volts}).Error,
              "");
    const std::string firstBase = project + "/.studies/b/base.cfg";
    // Backdating b's base.cfg by 10 s makes it plainly older than a even when both are created
    // within one clock tick; LastStudy then returning a shows it goes by this time, not by the
    // name.
    std::filesystem::last_write_time(firstBase, std::filesystem::last_write_time(firstBase) -
                                                    std::chrono::seconds(10));
    ASSERT_EQ(
        Study::CreateStudy(project, "a", "m.cfg", Model::DefaultDialogModel(), {volts, caps}).Error,
        "");
    const std::optional<Study::TStudy> last = LastStudy(project);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Name, "a");
    // Three voltages times two capacities give 6 points, each parameter listed in the dialog's
    // units.
    EXPECT_EQ(StudyPreviewText(last->Varied, Ru),
              QStringLiteral("Точек: 6\nЗарядное напряжение, кВ: 10; 15; 20\n"
                             "Ёмкоcть батареи, мкФ: 0,1; 0,2"));
    // A long list shows its ends.
    const auto many = *Study::ParseVary("gen.U=1e4:2e4:11", error);
    // With 11 values the preview keeps four from each end around an ellipsis: 10 to 13, then 17 to
    // 20.
    EXPECT_EQ(
        StudyPreviewText({many}, Ru),
        QStringLiteral("Точек: 11\nЗарядное напряжение, кВ: 10; 11; 12; 13; …; 17; 18; 19; 20"));
    // The folder is removed again so reruns of this process id start empty.
    std::filesystem::remove_all(project);
}
