#include "model/form/ModelFormHints.h"

#include "model/ModelFields.h"
#include "model/form/ModelForm.h"

#include <cstring>

namespace Model {

namespace {

// What a box holds. Unit, when set, names the unit of a box the dialog shows without one.
// Also names the conditions between the grid boxes that the count command checks before a
// start (the grid checks and the one-cell rule of CheckPhysics).
struct THint {
    const char* EditName;
    const char* Meaning;
    const char* Unit = nullptr;
    const char* Also = nullptr;
};

const char* const NoUnit = "безразмерный";

// clang-format off
const THint Hints[] = {
    {"EditCgen", "Емкость конденсаторной батареи генератора импульсов"},
    {"EditUgen", "Зарядное напряжение генератора"},
    {"Editrgen", "Активное сопротивление разрядного контура без нагрузки (проводника, канала)"},
    {"EditLgen", "Индуктивность разрядного контура без индуктивности канала"},
    {"EditDensity", "Плотность разрушаемого материала (породы)"},
    {"EditSSpeed", "Скорость звука в разрушаемом материале; она же коэффициент a его ударной "
                   "адиабаты D = a + b·u, по ней выбирается шаг по времени"},
    {"EditAB", "Коэффициент b ударной адиабаты разрушаемого материала D = a + b·u", NoUnit},
    {"EditY", "Предел текучести разрушаемого материала"},
    {"EditAG", "Модуль сдвига разрушаемого материала"},
    {"EditDensityt", "Плотность передающей среды, заполняющей патрон вокруг канала разряда"},
    {"EditSSpeedt", "Скорость звука в передающей среде; она же коэффициент a ее ударной "
                    "адиабаты D = a + b·u"},
    {"EditABt", "Коэффициент b ударной адиабаты передающей среды D = a + b·u", NoUnit},
    {"EditSparkK", "Искровая постоянная передающей среды в законе сопротивления канала разряда"},
    {"EditAdiabK", "Показатель адиабаты плазмы канала разряда", NoUnit},
    {"EditDensityW", "Плотность материала взрываемого проводника"},
    {"EditConductivityW", "Удельное электрическое сопротивление материала проводника"},
    {"EditLengthW", "Длина взрываемого проводника, она же длина канала разряда"},
    {"EditDiameterW", "Диаметр взрываемого проводника; половина его — начальный радиус канала"},
    {"EditWsW", "Удельная энергия сублимации материала проводника: получив ее, проводник "
                "взрывается"},
    {"EditPrintPeriodTime", "Шаг по времени, с которым строки результатов пишутся в файлы"},
    {"EditEndTime", "Конечное время расчета: на нем расчет заканчивается"},
    {"EditTBeginWSave", "Момент первого сохранения профилей волн механических напряжений"},
    {"EditTPeriodWSave", "Период сохранения профилей волн механических напряжений"},
    {"EditLengthTrMat", "Расстояние от оси канала до границы патрона (слой передающей среды)",
     nullptr, "вместе с расстоянием в материале не больше 1000 мм"},
    {"EditLengthMat", "Расстояние от границы патрона до границы материала", nullptr,
     "не меньше шага по сетке материала; вместе с расстоянием в передающей среде не больше "
     "1000 мм"},
    {"EditStepTrMat", "Шаг расчетной сетки в передающей среде", nullptr,
     "не больше шага по сетке материала"},
    {"EditStepMat", "Шаг расчетной сетки в материале", nullptr,
     "не меньше шага по сетке передающей среды"},
    {"EditChPress", "Начальное давление в канале разряда; ниже него давление при отборе не "
                    "падает"},
    {"EdittPist", "Время начала отбора давления из канала; позже конечного времени — отбора нет"},
    {"EditkPist", "Коэффициент (скорость) отбора давления из канала", "1/с"},
};
// clang-format on

// A tooltip on one line reads best; a longer one breaks before the allowed values.
constexpr int OneLineChars = 80;

const THint* HintOf(int field) {
    const auto fields = DialogFields();
    if (field < 0 || field >= static_cast<int>(fields.size())) return nullptr;
    for (const THint& hint : Hints)
        if (std::strcmp(hint.EditName, fields[field].EditName) == 0) return &hint;
    return nullptr;
}

} // namespace

std::optional<TRangeLimit> FieldLimit(int field) {
    const auto fields = DialogFields();
    if (field < 0 || field >= static_cast<int>(fields.size())) return std::nullopt;
    const TDialogField& f = fields[field];
    for (const TParamInfo& param : ModelParamInfos()) {
        if (param.Offset != f.Offset) continue;
        std::optional<TRangeLimit> limit = RangeLimit(AllowedRange(param));
        // The box shows the held value over its factor (the diameter twice the radius in mm);
        // every factor is positive, so the comparison keeps its direction.
        if (limit) limit->Bound = f.IsDiameter ? 2 * limit->Bound * 1000 : limit->Bound / f.Factor;
        return limit;
    }
    return std::nullopt;
}

QString FieldUnitText(int field) {
    const THint* hint = HintOf(field);
    if (hint && hint->Unit) return QString::fromUtf8(hint->Unit);
    const TFormPlace place = FindFormField(field);
    return place.Row ? QString::fromUtf8(place.Row->Unit) : QString();
}

QString FieldAllowedText(int field, const QLocale& locale) {
    QString text = QStringLiteral("Допустимо: ");
    if (const std::optional<TRangeLimit> limit = FieldLimit(field)) {
        text += limit->Inclusive ? QStringLiteral("не меньше ") : QStringLiteral("больше ");
        text += FormNumberText(limit->Bound, locale).value_or(QString());
    } else {
        text += QStringLiteral("любое число");
    }
    const THint* hint = HintOf(field);
    if (hint && hint->Also) text += QStringLiteral("; ") + QString::fromUtf8(hint->Also);
    return text;
}

QString FieldToolTip(int field, const QLocale& locale) {
    const THint* hint = HintOf(field);
    if (!hint) return {};
    const QString what = QString::fromUtf8(hint->Meaning) + QStringLiteral(", ") +
                         FieldUnitText(field) + QStringLiteral(".");
    const QString allowed = FieldAllowedText(field, locale) + QStringLiteral(".");
    const QString oneLine = what + QStringLiteral(" ") + allowed;
    return oneLine.size() <= OneLineChars ? oneLine : what + QStringLiteral("\n") + allowed;
}

QString DefaultsButtonToolTip() {
    return QStringLiteral("Заполнить все поля значениями новой модели.\n"
                          "Модель изменится только после \"Ok\".");
}

} // namespace Model
