#include "model/form/ModelFormHints.h"

#include "model/ModelFields.h"
#include "model/form/ModelForm.h"

#include <cstring>

namespace Model {

namespace {

// What a box holds: the quantity, and in Note, when set, a sentence on its role in the
// calculation. Unit, when set, names the unit of a box the dialog shows without one. Also names
// the conditions between the grid boxes that the count command checks before a start (the grid
// checks and the one-cell rule of CheckPhysics).
struct THint {
    const char* EditName;
    const char* Meaning;
    const char* Note = nullptr;
    const char* Unit = nullptr;
    const char* Also = nullptr;
};

const char* const NoUnit = "безразмерный";

// clang-format off
const THint Hints[] = {
    {"EditCgen", "Емкость конденсаторной батареи генератора импульсов"},
    {"EditUgen", "Зарядное напряжение генератора"},
    {"Editrgen", "Активное сопротивление разрядного контура",
     "Без сопротивления нагрузки: проводника, затем канала разряда"},
    {"EditLgen", "Индуктивность разрядного контура", "Без индуктивности канала разряда"},
    {"EditDensity", "Плотность разрушаемого материала (породы)"},
    {"EditSSpeed", "Скорость звука в разрушаемом материале",
     "Она же коэффициент a ударной адиабаты D = a + b·u; задает шаг по времени"},
    {"EditAB", "Коэффициент b ударной адиабаты разрушаемого материала D = a + b·u", nullptr,
     NoUnit},
    {"EditY", "Предел текучести разрушаемого материала"},
    {"EditAG", "Модуль сдвига разрушаемого материала"},
    {"EditDensityt", "Плотность передающей среды",
     "Среда заполняет патрон и передает волну от канала разряда к материалу"},
    {"EditSSpeedt", "Скорость звука в передающей среде",
     "Она же коэффициент a ударной адиабаты среды D = a + b·u"},
    {"EditABt", "Коэффициент b ударной адиабаты передающей среды D = a + b·u", nullptr, NoUnit},
    {"EditSparkK", "Искровая постоянная передающей среды",
     "Задает сопротивление канала разряда после взрыва проводника"},
    {"EditAdiabK", "Показатель адиабаты плазмы канала разряда", nullptr, NoUnit},
    {"EditDensityW", "Плотность материала взрываемого проводника"},
    {"EditConductivityW", "Удельное электрическое сопротивление материала проводника"},
    {"EditLengthW", "Длина взрываемого проводника", "Она же длина канала разряда"},
    {"EditDiameterW", "Диаметр взрываемого проводника",
     "Половина диаметра — начальный радиус канала разряда"},
    {"EditWsW", "Удельная энергия сублимации материала проводника",
     "Получив ее, проводник взрывается и образует канал разряда"},
    {"EditPrintPeriodTime", "Шаг вывода данных по времени",
     "С этим шагом строки результатов пишутся в файлы"},
    {"EditEndTime", "Конечное время расчета", "На нем расчет заканчивается"},
    {"EditTBeginWSave", "Момент первого сохранения профилей волн механических напряжений"},
    {"EditTPeriodWSave", "Период сохранения профилей волн механических напряжений"},
    {"EditLengthTrMat", "Расстояние от оси канала до границы патрона",
     "Толщина слоя передающей среды", nullptr,
     "вместе с расстоянием в материале не больше 1000 мм"},
    {"EditLengthMat", "Расстояние от границы патрона до границы материала", nullptr, nullptr,
     "не меньше шага по сетке материала;\nвместе с расстоянием в передающей среде не больше "
     "1000 мм"},
    {"EditStepTrMat", "Шаг расчетной сетки в передающей среде", nullptr, nullptr,
     "не больше шага по сетке материала"},
    {"EditStepMat", "Шаг расчетной сетки в материале", nullptr, nullptr,
     "не меньше шага по сетке передающей среды"},
    {"EditChPress", "Начальное давление в канале разряда",
     "Ниже него давление при отборе не падает"},
    {"EdittPist", "Время начала отбора давления из канала",
     "Позже конечного времени расчета отбора нет"},
    {"EditkPist", "Коэффициент (скорость) отбора давления из канала", nullptr, "1/с"},
};
// clang-format on

// A short tooltip reads best on one line; a longer one gives each sentence a line, so that
// it stays narrow enough for the screen at a large scale factor.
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
    if (!hint->Note && what.size() + 1 + allowed.size() <= OneLineChars)
        return what + QStringLiteral(" ") + allowed;
    QString text = what + QStringLiteral("\n");
    if (hint->Note) text += QString::fromUtf8(hint->Note) + QStringLiteral(".\n");
    return text + allowed;
}

QString DefaultsButtonToolTip() {
    return QStringLiteral("Заполнить все поля значениями новой модели.\n"
                          "Модель изменится только после \"Ok\".");
}

} // namespace Model
