/*
 * Holds the dialog's layout as static tables of rows, groups and pages, whose rows point at boxes
 * through the Box enum, and converts between the parameter set and the boxes' texts. Text to
 * number goes through a copy of the locale that neither writes nor accepts group separators.
 * Number to text uses std::to_chars in general form, then swaps in "E" and the locale's decimal
 * separator. TakeFormValues fills a copy and writes it back only when every box converted, so a
 * failed take leaves the caller's set as it was.
 */
#include "model/form/ModelForm.h"

#include <charconv>
#include <cmath>

namespace Model {

namespace {

// Indices into DialogFields(), named by their edit boxes.
enum Box : int {
    // Each value is that box's index in DialogFields(), so EditCgen is 0 and EditkPist is 29;
    // reordering these changes which field a row edits.
    EditCgen,
    EditUgen,
    Editrgen,
    EditLgen,
    EditDensity,
    EditSSpeed,
    EditAB,
    EditY,
    EditAG,
    EditDensityt,
    EditSSpeedt,
    EditABt,
    EditSparkK,
    EditAdiabK,
    EditDensityW,
    EditConductivityW,
    EditLengthW,
    EditDiameterW,
    EditWsW,
    EditPrintPeriodTime,
    EditEndTime,
    EditTBeginWSave,
    EditTPeriodWSave,
    EditLengthTrMat,
    EditLengthMat,
    EditStepTrMat,
    EditStepMat,
    EditChPress,
    EdittPist,
    EditkPist,
};

// The capacitance label and the final-time unit carry a Latin "c", as the program has always
// shown them.
const TFormRow MatRows[] = {
    {EditDensity, "Плотность", "кг/м3"}, {EditSSpeed, "Скорость звука", "м/с"},
    {EditAB, "Коэффициент b", ""},       {EditY, "Предел текучести", "ГПа"},
    {EditAG, "Модуль сдвига", "ГПа"},
};
const TFormRow TrMatRows[] = {
    {EditDensityt, "Плотность", "кг/м3"},    {EditSSpeedt, "Скорость звука", "м/с"},
    {EditABt, "коэффициент b", ""},          {EditSparkK, "Искровая постоянная", "В*с^(1/2)/м"},
    {EditAdiabK, "Показатель адиабаты", ""},
};
const TFormRow WireMatRows[] = {
    {EditDensityW, "Плотность", "кг/м3"},
    {EditConductivityW, "Уд. сопротивление", "Ом*м"},
    {EditWsW, "Энергия сублимации", "МДж/кг"},
};
const TFormRow WireSizeRows[] = {
    {EditDiameterW, "Диаметр", "мм"},
    {EditLengthW, "Длина", "мм"},
};
const TFormRow GenRows[] = {
    {EditCgen, "Ёмкоcть батареи", "мкФ"},
    {EditUgen, "Зарядное напряжение", "кВ"},
    {Editrgen, "Активное сопротивлен.", "Ом"},
    {EditLgen, "Индуктивность", "мкГн"},
};
const TFormRow GridRows[] = {
    {EditLengthTrMat, "Расстояние в передающей среде", "мм"},
    {EditLengthMat, "Расстояние в материале", "мм"},
    {EditStepTrMat, "Шаг по сетке передающей среды", "мкм"},
    {EditStepMat, "Шаг по сетке материала", "мкм"},
};
// Rows are shown in this order, not the enum's: the end time comes before the print period.
const TFormRow TimeRows[] = {
    {EditEndTime, "Конечное время расчета (t критическое)", "мкc"},
    {EditPrintPeriodTime, "Шаг вывода данных по времени", "мкс"},
    {EditTBeginWSave, "Начальный момент", "мкс"},
    {EditTPeriodWSave, "Шаг", "мкс"},
};
const TFormRow OtherRows[] = {
    {EditChPress, "Начальное давление в канале", "МПа"},
    {EdittPist, "Время начала отбора давления", "мкс"},
    {EditkPist, "Коэффициент отбора давления", ""},
};

const TFormGroup MatGroups[] = {{"Параметры разрушаемого материала", MatRows}};
const TFormGroup TrMatGroups[] = {{"Параметры материала передающей среды", TrMatRows}};
const TFormGroup WireGroups[] = {
    {"Параметры материала взрываемого проводника", WireMatRows},
    {"Геометрические размеры проводника", WireSizeRows},
};
const TFormGroup GenGroups[] = {{"Параметры генератора", GenRows}};
const TFormGroup GridGroups[] = {{"Пространственные параметры расчета (сетка)", GridRows}};
// SubHeadingRow 2 puts the heading above the third row of TimeRows, the start moment, so it
// introduces that row and the step after it.
const TFormGroup TimeGroups[] = {{"Временные параметры расчета", TimeRows,
                                  "Сохранение профиля волн механических напряжений:", 2}};
const TFormGroup OtherGroups[] = {{"Разное", OtherRows}};

const TFormPage Pages[] = {
    {"Материал", MatGroups},   {"Среда передачи волны", TrMatGroups},
    {"Проводник", WireGroups}, {"Генератор", GenGroups},
    {"Сетка", GridGroups},     {"Время", TimeGroups},
    {"Разное", OtherGroups},
};

// Indexed by the engine choice: 0 is the alternative build, 1 the main engine, as
// EngineChoiceCount and DefaultEngineChoice assume.
const char* const EngineTexts[] = {
    "Альтернативная сборка (Kelvaro_alt)",
    "Основной модуль расчета (Kelvaro_eng)",
};
// Six names to match PriorityCount; DefaultPriorityIndex 3 selects "Нормальный".
const char* const PriorityNames[] = {
    "Критический", "Высокий", "Выше обычного", "Нормальный", "Ниже обычного", "Низкий",
};

// Group separators are never typed (the key filter has none) and would make "1,5" read as 15
// in a locale with the decimal point, so they are neither written nor accepted.
QLocale Strict(QLocale locale) {
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QString WithSeparator(const char* text, QChar separator) {
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char(','), separator);
    return s;
}

} // namespace

std::span<const TFormPage> ModelFormPages() {
    return Pages;
}

// Searches every page, group and row in order and returns the first row naming field; when none
// does, Page stays -1 and Row null.
TFormPlace FindFormField(int field) {
    for (int p = 0; p < static_cast<int>(std::size(Pages)); ++p)
        for (const TFormGroup& g : Pages[p].Groups)
            for (const TFormRow& r : g.Rows)
                if (r.Field == field) return {p, &r};
    return {};
}

// Compares the name with each field's EditName; -1 when none matches.
int FormFieldIndex(QStringView editName) {
    const auto fields = DialogFields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (editName == QLatin1String(fields[i].EditName)) return i;
    return -1;
}

std::optional<QChar> FuncKeyPress(QStringView textSoFar, QChar typed, QChar decimalSeparator) {
    static const QString accepted = QStringLiteral("-0123456789,.EeУу");
    // Backspace is let through before the accepted-set check because it is not in that set.
    if (typed == QChar(u'\b')) return typed;
    if (!accepted.contains(typed)) return std::nullopt;
    // E typed on a Latin or a Cyrillic layout: one exponent at most.
    if (typed == u'E' || typed == u'e' || typed == u'У' || typed == u'у') {
        // Only 'E' is looked for because this filter inserts every exponent key as 'E'.
        if (textSoFar.contains(u'E')) return std::nullopt;
        return QChar(u'E');
    }
    if (typed == u'.' || typed == u',') {
        // A typed point or comma is inserted as the locale's separator, so in a comma locale '.'
        // becomes ','; a second separator is dropped.
        if (textSoFar.contains(decimalSeparator)) return std::nullopt;
        return decimalSeparator;
    }
    return typed;
}

QChar DecimalSeparator(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

std::optional<double> FormTextToNumber(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double v = Strict(locale).toDouble(text, &ok);
    // Besides a failed parse, any non-finite result is refused, so only a finite value is
    // returned.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<QString> FormNumberText(double value, const QLocale& locale) {
    if (!std::isfinite(value)) return std::nullopt;
    // The classic general form (exponent below 1E-4 and from 1E15 on), not QLocale's "shorter
    // of the two", which would show 500000 as 5E+05.
    char buf[64];
    // General form with 15 significant digits: 500000 stays "500000", while 0.00001 becomes
    // "1e-05" and then "1E-05".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    // The point from to_chars is the only one in the text, so swapping it gives, for example,
    // "1,5" in a comma locale.
    text.replace(QLatin1Char('.'), DecimalSeparator(locale));
    return text;
}

TFormTexts DefaultFormTexts(const QLocale& locale) {
    TFormTexts texts;
    const QChar sep = DecimalSeparator(locale);
    const auto fields = DialogFields();
    for (int i = 0; i < FormFieldCount; ++i)
        texts[i] = WithSeparator(fields[i].DefaultText, sep);
    return texts;
}

bool FillFormTexts(const TModelParams& params, const QLocale& locale, TFormTexts& texts) {
    bool all = true;
    const auto fields = DialogFields();
    for (int i = 0; i < FormFieldCount; ++i) {
        // A value that cannot be shown leaves its box's text as it was and makes the result false;
        // the remaining boxes are still filled.
        if (auto text = FormNumberText(fields[i].Shown(params), locale))
            texts[i] = *text;
        else
            all = false;
    }
    return all;
}

int TakeFormValues(const TFormTexts& texts, const QLocale& locale, TModelParams& working) {
    TModelParams copy = working;
    const auto fields = DialogFields();
    for (int i = 0; i < FormFieldCount; ++i) {
        const std::optional<double> entered = FormTextToNumber(texts[i], locale);
        if (!entered) return i;
        // A finite entry times its factor can still overflow (1E300 GPa).
        if (!std::isfinite(*entered * fields[i].Factor)) return i;
        fields[i].Store(copy, *entered);
    }
    working = copy;
    return -1;
}

std::span<const char* const> EngineChoiceTexts() {
    return EngineTexts;
}

std::span<const char* const> PriorityTexts() {
    return PriorityNames;
}

int ValidEngineChoice(int index) {
    // Any index outside 0..1, negative or not, falls back to DefaultEngineChoice.
    return index >= 0 && index < EngineChoiceCount ? index : DefaultEngineChoice;
}

int ValidPriorityIndex(int index) {
    // An index outside 0..5, for example 6 or -1, falls back to 3.
    return index >= 0 && index < PriorityCount ? index : DefaultPriorityIndex;
}

} // namespace Model
