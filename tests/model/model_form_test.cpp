/*
 * Tests the model dialog's form logic without widgets: page, group and row layout, the keystroke
 * filter, conversion between texts and doubles, and the round trip of FillFormTexts followed by
 * TakeFormValues. Boxes are addressed by index through FormFieldIndex, and TFormTexts holds one
 * text per index. Each conversion is tried in a Russian locale with a decimal comma and a US
 * locale with a decimal point. TakeFormValues returns -1 when every box is read, and otherwise the
 * index of the first bad box, leaving its target record unchanged. The CoefA fields have no box
 * and follow the sound speed.
 */
#include "model/form/ModelForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

using namespace Model;

namespace {

// The Russian locale's decimal separator is the comma; the US one below uses the point.
const QLocale Comma(QLocale::Russian, QLocale::Russia);
const QLocale Point(QLocale::English, QLocale::UnitedStates);

// EXPECT is used because gtest's ASSERT macros need a void function; an unknown name is reported
// and its -1 makes the calling check fail too.
int Field(const char* editName) {
    const int i = FormFieldIndex(QString::fromLatin1(editName));
    EXPECT_GE(i, 0) << editName;
    return i;
}

} // namespace

TEST(ModelFormTest, PagesGroupsLabelsAndUnitsInDialogOrder) {
    const auto pages = ModelFormPages();
    const char* captions[] = {
        "Материал", "Среда передачи волны", "Проводник", "Генератор", "Сетка", "Время", "Разное"};
    // Seven pages, in the order the dialog shows them.
    ASSERT_EQ(pages.size(), 7u);
    for (int p = 0; p < 7; ++p)
        EXPECT_STREQ(pages[p].Caption, captions[p]);
    ASSERT_EQ(pages[2].Groups.size(), 2u);
    EXPECT_STREQ(pages[2].Groups[0].Caption, "Параметры материала взрываемого проводника");
    EXPECT_STREQ(pages[2].Groups[1].Caption, "Геометрические размеры проводника");
    EXPECT_STREQ(pages[4].Groups[0].Caption, "Пространственные параметры расчета (сетка)");

    // Every box sits exactly once somewhere.
    std::set<int> seen;
    // insert returns false in .second for a box already placed, and the row's label names the
    // culprit.
    for (const TFormPage& page : pages)
        for (const TFormGroup& g : page.Groups)
            for (const TFormRow& r : g.Rows)
                EXPECT_TRUE(seen.insert(r.Field).second) << r.Label;
    // Together with the no-duplicate check, this count proves every box is placed exactly once.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(FormFieldCount));

    struct TCase {
        const char* Edit;
        int Page;
        const char* Label;
        const char* Unit;
    };
    // The capacitance label and the final-time unit are spelled with a Latin "c".
    const TCase cases[] = {
        {"EditDensity", 0, "Плотность", "кг/м3"},
        {"EditAB", 0, "Коэффициент b", ""},
        {"EditABt", 1, "коэффициент b", ""},
        {"EditSparkK", 1, "Искровая постоянная", "В*с^(1/2)/м"},
        {"EditConductivityW", 2, "Уд. сопротивление", "Ом*м"},
        {"EditDiameterW", 2, "Диаметр", "мм"},
        {"EditCgen", 3, "Ёмко\x63ть батареи", "мкФ"},
        {"Editrgen", 3, "Активное сопротивлен.", "Ом"},
        {"EditStepTrMat", 4, "Шаг по сетке передающей среды", "мкм"},
        {"EditEndTime", 5, "Конечное время расчета (t критическое)", "мк\x63"},
        {"EditTPeriodWSave", 5, "Шаг", "мкс"},
        {"EditkPist", 6, "Коэффициент отбора давления", ""},
    };
    for (const TCase& c : cases) {
        // A null Row means the field was found on no page.
        const TFormPlace place = FindFormField(Field(c.Edit));
        ASSERT_NE(place.Row, nullptr) << c.Edit;
        EXPECT_EQ(place.Page, c.Page) << c.Edit;
        EXPECT_STREQ(place.Row->Label, c.Label) << c.Edit;
        EXPECT_STREQ(place.Row->Unit, c.Unit) << c.Edit;
    }
    // The diameter box is marked because it shows twice the radius held in the record.
    EXPECT_TRUE(DialogFields()[Field("EditDiameterW")].IsDiameter);

    const TFormGroup& time = pages[5].Groups[0];
    EXPECT_STREQ(time.Caption, "Временные параметры расчета");
    EXPECT_STREQ(time.SubHeading, "Сохранение профиля волн механических напряжений:");
    // A non-negative SubHeadingRow is the index of the row the sub-heading stands above.
    ASSERT_GE(time.SubHeadingRow, 0);
    EXPECT_STREQ(time.Rows[time.SubHeadingRow].Label, "Начальный момент");
}

TEST(ModelFormTest, KeyFilter) {
    struct TCase {
        const char16_t* Text;
        char16_t Typed;
        char16_t Separator;
        char16_t Result; // 0: dropped
    };
    const TCase cases[] = {
        {u"1", u'.', u',', u','},    // a point becomes the decimal comma
        {u"1", u',', u',', u','},    //
        {u"1", u',', u'.', u'.'},    // a comma becomes the decimal point
        {u"1,5", u'.', u',', 0},     // a second separator is dropped
        {u"1,5", u',', u',', 0},     //
        {u"1.5", u',', u'.', 0},     //
        {u"1.5", u',', u',', u','},  // a foreign separator does not count (pasted text)
        {u"1", u'e', u',', u'E'},    // Latin e
        {u"1", u'E', u',', u'E'},    //
        {u"1", u'у', u',', u'E'},    // Cyrillic у (the E key of that layout)
        {u"1", u'У', u',', u'E'},    //
        {u"1E5", u'e', u',', 0},     // a second exponent is dropped
        {u"1E5", u'у', u',', 0},     //
        {u"1e5", u'E', u',', u'E'},  // only "E" counts as an exponent already there
        {u"", u'-', u',', u'-'},     // minus anywhere, any number of times
        {u"1E-", u'-', u',', u'-'},  //
        {u"12", u'7', u',', u'7'},   //
        {u"12", u'\b', u',', u'\b'}, // backspace
        {u"12", u'a', u',', 0},      // other letters, space, Cyrillic letters
        {u"12", u'x', u',', 0},      //
        {u"12", u' ', u',', 0},      //
        {u"12", u'к', u',', 0},      //
        {u"12", u'+', u',', 0},      //
        {u"12", u'\x16', u',', 0},   // control characters such as Ctrl+V
        {u"12", u'\t', u',', 0},     //
    };
    // An empty result means the key is dropped; otherwise it holds the character to insert, which
    // can differ from the one typed.
    for (const TCase& c : cases) {
        const auto result = FuncKeyPress(QStringView(c.Text), QChar(c.Typed), QChar(c.Separator));
        const QString where = QString::fromUtf16(c.Text) + " + " + QChar(c.Typed);
        // 0 can stand for "dropped" because no case inserts a NUL character.
        if (c.Result == 0)
            EXPECT_FALSE(result.has_value()) << where.toStdString();
        else
            EXPECT_EQ(result, QChar(c.Result)) << where.toStdString();
    }
}

TEST(ModelFormTest, TextsConvertInTheUsersLocale) {
    struct TCase {
        const QLocale* Locale;
        const char* Text;
        std::optional<double> Value;
    };
    // nullopt marks refused text: group separators, incomplete exponents, overflow and non-finite
    // words all fail, so only finite numbers pass.
    const TCase cases[] = {
        {&Comma, "1,5", 1.5},
        {&Comma, "1,78E-08", 1.78e-8},
        {&Comma, "-3", -3.0},
        {&Comma, "2E3", 2000.0},
        {&Point, "1.5", 1.5},
        {&Point, "1.78E-08", 1.78e-8},
        {&Point, "1,5", std::nullopt}, // not read as 15 through a group separator
        {&Comma, "1 500", std::nullopt},
        {&Comma, "", std::nullopt},
        {&Comma, "-", std::nullopt},
        {&Comma, "1E", std::nullopt},
        {&Comma, "1,2,3", std::nullopt},
        {&Comma, "1E999", std::nullopt}, // overflow
        {&Comma, "nan", std::nullopt},
        {&Comma, "inf", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormTextToNumber(QString::fromUtf8(c.Text), *c.Locale), c.Value) << c.Text;
}

TEST(ModelFormTest, NumbersShowInShortestGeneralFormWithTheLocaleSeparator) {
    struct TCase {
        double Value;
        const char* CommaText;
        const char* PointText;
    };
    // Up to 15 significant digits in the shortest form: 1e-4 stays plain, 1e-5 becomes "1E-05",
    // 1e15 becomes "1E+15", and all fifteen digits of 123456789012345 stay plain.
    const TCase cases[] = {
        {0.37, "0,37", "0.37"},
        {1.78e-8, "1,78E-08", "1.78E-08"},
        {500000, "500000", "500000"},
        {30.5, "30,5", "30.5"},
        {-2, "-2", "-2"},
        {0.1 * 3, "0,3", "0.3"}, // 15 digits hide the binary rounding
        {1e15, "1E+15", "1E+15"},
        {123456789012345, "123456789012345", "123456789012345"},
        {0.0001, "0,0001", "0.0001"},
        {0.00001, "1E-05", "1E-05"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormNumberText(c.Value, Comma), QString::fromUtf8(c.CommaText));
        EXPECT_EQ(FormNumberText(c.Value, Point), QString::fromUtf8(c.PointText));
    }
    // Non-finite values have no text, so the optional is empty.
    EXPECT_FALSE(FormNumberText(std::numeric_limits<double>::quiet_NaN(), Comma));
    EXPECT_FALSE(FormNumberText(std::numeric_limits<double>::infinity(), Comma));
}

TEST(ModelFormTest, DefaultTextsGiveTheDefaultModelInEitherLocale) {
    // Both locales must give the same model; the resistivity text differs only in its separator.
    for (const QLocale* locale : {&Comma, &Point}) {
        const TFormTexts texts = DefaultFormTexts(*locale);
        EXPECT_EQ(texts[Field("EditConductivityW")],
                  locale == &Comma ? QString("1,78E-08") : QString("1.78E-08"));
        TModelParams p{};
        ASSERT_EQ(TakeFormValues(texts, *locale, p), -1);
        EXPECT_DOUBLE_EQ(p.Gen.C, 3e-4);
        EXPECT_DOUBLE_EQ(p.Gen.U, 20000);
        EXPECT_DOUBLE_EQ(p.Wire.Radius, 1.85e-4);
        EXPECT_DOUBLE_EQ(p.Wire.Length, 0.1);
        EXPECT_DOUBLE_EQ(p.Grid.LengthTrMat, 12000);
        EXPECT_DOUBLE_EQ(p.Grid.StepTrMat, 4e-5);
        EXPECT_DOUBLE_EQ(p.Time.EndTime, 3.05e-5);
        EXPECT_DOUBLE_EQ(p.Mat.Y, 7.7e7);
        EXPECT_DOUBLE_EQ(p.Other.ChPress, 1e5);
        // CoefA has no box of its own and is set from the sound speed.
        EXPECT_EQ(p.Mat.CoefA, p.Mat.SSpeed);
        EXPECT_EQ(p.TrMat.CoefA, 2901);
        // The same values the default model file is made from.
        const TModelParams d = DefaultDialogModel();
        // Byte equality demands that text times factor gives the identical doubles
        // DefaultDialogModel computes.
        EXPECT_EQ(std::memcmp(&p, &d, sizeof p), 0);
    }
}

TEST(ModelFormTest, FillThenTakeGivesTheSetBackWithCoefAFromTheSoundSpeed) {
    TModelParams set = DefaultDialogModel();
    // 1/3*1e-4 F is 33.3333333333333 µF, which uses all 15 digits.
    set.Gen.C = 1.0 / 3 * 1e-4;  // needs all 15 digits
    // The diameter is 2*1.2345e-4 m = 2.469e-4 m, shown as 0,2469 mm.
    set.Wire.Radius = 1.2345e-4; // shown as a diameter of 0,2469 mm
    set.Mat.CoefA = 1234;        // not shown; the dialog sets it from SSpeed
    set.TrMat.CoefA = -1;
    // 250000.5 um divided by 1000 is 250.0005 mm.
    set.Grid.LengthMat = 250000.5; // micrometres, shown as mm
    set.Other.kPist = -7.5e-12;

    TFormTexts texts = DefaultFormTexts(Comma);
    ASSERT_TRUE(FillFormTexts(set, Comma, texts));
    EXPECT_EQ(texts[Field("EditDiameterW")], "0,2469");
    EXPECT_EQ(texts[Field("EditLengthMat")], "250,0005");
    EXPECT_EQ(texts[Field("EditEndTime")], "30,5");
    EXPECT_EQ(texts[Field("EditCgen")], "33,3333333333333");
    EXPECT_EQ(texts[Field("EditkPist")], "-7,5E-12");

    // back starts zeroed, so each matching field proves the take wrote it.
    TModelParams back{};
    ASSERT_EQ(TakeFormValues(texts, Comma, back), -1);
    const auto infos = ModelParamInfos();
    for (const TParamInfo& info : infos) {
        const std::string name = info.FullName();
        if (name == "mat.CoefA" || name == "trmat.CoefA") continue;
        // A relative tolerance of 1e-14 covers the rounding from unit factors and 15-digit texts;
        // zero values must come back exact.
        EXPECT_NEAR(info.Get(back), info.Get(set), std::abs(info.Get(set)) * 1e-14) << name;
    }
    // Both CoefA fields follow SSpeed whatever the set held (1234 and -1).
    EXPECT_EQ(back.Mat.CoefA, back.Mat.SSpeed);
    EXPECT_EQ(back.TrMat.CoefA, back.TrMat.SSpeed);
}

TEST(ModelFormTest, FillReportsValuesThatCannotBeShownAndKeepsTheirTexts) {
    TModelParams set = DefaultDialogModel();
    // NaN has no text, and 1e308 F times 1e6 overflows in µF; these boxes keep their earlier
    // texts, and the call returns false.
    set.Time.EndTime = std::numeric_limits<double>::quiet_NaN();
    set.Gen.C = 1e308;                                        // in µF it overflows
    set.Mat.CoefA = std::numeric_limits<double>::quiet_NaN(); // not shown: no complaint
    set.Gen.U = 12345;

    TFormTexts texts = DefaultFormTexts(Comma);
    EXPECT_FALSE(FillFormTexts(set, Comma, texts));
    EXPECT_EQ(texts[Field("EditEndTime")], "30,5");
    EXPECT_EQ(texts[Field("EditCgen")], "300");
    // 12345 shows as 12,345, so this box holds the value in thousands.
    EXPECT_EQ(texts[Field("EditUgen")], "12,345"); // the others are filled

    // A bad value only in a field without a box is not reported.
    TModelParams onlyCoefA = DefaultDialogModel();
    onlyCoefA.TrMat.CoefA = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(FillFormTexts(onlyCoefA, Comma, texts));
}

TEST(ModelFormTest, TakeNamesTheFirstBadBoxAndLeavesTheWorkingCopy) {
    const TModelParams before = BurstModelDefaults();
    struct TCase {
        const char* Edit;
        const char* Text;
    };
    // "1E300" is finite as typed but overflows when multiplied up to Pa.
    const TCase cases[] = {
        {"EditCgen", ""},        {"EditSSpeed", "abc"},
        {"EditEndTime", "1,5,"}, {"EditY", "1E300"}, // finite as typed, overflows in Pa
        {"EditkPist", "-"},
    };
    for (const TCase& c : cases) {
        TFormTexts texts = DefaultFormTexts(Comma);
        texts[Field(c.Edit)] = QString::fromUtf8(c.Text);
        texts[Field("EditkPist")] =
            c.Edit == std::string("EditkPist") ? "-" : "x"; // a later bad box
        TModelParams work = before;
        // The result must be the case's own box and not the later kPist box, so the first bad box
        // in field order is the one named.
        EXPECT_EQ(TakeFormValues(texts, Comma, work), Field(c.Edit)) << c.Edit;
        // work must equal before byte for byte, so no box read before the bad one has been written
        // into it.
        EXPECT_EQ(std::memcmp(&work, &before, sizeof work), 0) << c.Edit;
    }
}

TEST(ModelFormTest, SettingsListsAndTheirDefaults) {
    ASSERT_EQ(EngineChoiceTexts().size(), 2u);
    EXPECT_TRUE(QString::fromUtf8(EngineChoiceTexts()[0]).contains("Kelvaro_alt"));
    EXPECT_TRUE(QString::fromUtf8(EngineChoiceTexts()[1]).contains("Kelvaro_eng"));
    const char* priorities[] = {"Критический", "Высокий",       "Выше обычного",
                                "Нормальный",  "Ниже обычного", "Низкий"};
    ASSERT_EQ(PriorityTexts().size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(PriorityTexts()[i], priorities[i]);
    // Out-of-range indices fall back to the first engine and to priority index 3, "Нормальный".
    EXPECT_EQ(ValidEngineChoice(1), 1);
    EXPECT_EQ(ValidEngineChoice(-1), 0);
    EXPECT_EQ(ValidEngineChoice(2), 0);
    EXPECT_EQ(ValidPriorityIndex(5), 5);
    EXPECT_EQ(ValidPriorityIndex(0), 0);
    EXPECT_EQ(ValidPriorityIndex(-1), 3);
    EXPECT_EQ(ValidPriorityIndex(6), 3);
}
