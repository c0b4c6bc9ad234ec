/*
 * Writes the model parameters as a fixed-layout text report. FormatReport walks Items in table
 * order. A heading item writes only its Tail. A value item writes its label right-aligned in 40
 * bytes of Windows-1251, one space, and its value, which Value converts into the unit the line
 * names and PrintfFixed writes 10 wide with 3 decimals. Its Tail follows, converted to
 * Windows-1251 like the label. WriteReport builds the whole text first and hands it to
 * WriteWholeFile in one call.
 */
#include "model/report/ModelReport.h"

#include "base/Cp1251.h"
#include "model/report/PrintfFixed.h"

namespace Model {
using namespace Base;

namespace {

// One item of the report: a literal heading (Label null), or a value line
// "%40s %10.3f" followed by Tail, with the value in the unit the line names.
struct TReportItem {
    // Null marks a heading item, whose Value is null too and is never called. Otherwise it is
    // UTF-8 text converted before padding.
    const char* Label;
    // Written after every item, headings included, and carries the line end.
    const char* Tail;
    // Converts the held value into the unit the Tail names. For example, a Gen.C of 1e-4 becomes
    // 100 and prints as "   100.000 мкФ".
    double (*Value)(const TModelParams&);
};

// clang-format off
const TReportItem Items[] = {
    {nullptr, "\n~~~~~~~~~~~~~~~~~~~~~~~~~~Параметры модели~~~~~~~~~~~~~~~~~~~~~~~~\n", nullptr},
    {nullptr, "\n______________________________Материал____________________________\n", nullptr},
    {"Плотность:",          " кг/м3 \n", [](const TModelParams& p) { return p.Mat.Density; }},
    {"Скорость звука:",     " м/с \n",   [](const TModelParams& p) { return p.Mat.SSpeed; }},
    {"Коэф а:",             " м/с \n",   [](const TModelParams& p) { return p.Mat.CoefA; }},
    {"Коэф b:",             " \n",       [](const TModelParams& p) { return p.Mat.CoefB; }},
    {"Предел текучести:",   " ГПа\n",    [](const TModelParams& p) { return p.Mat.Y * 1e-9; }},
    {"Модуль сдвига:",      " ГПа\n",    [](const TModelParams& p) { return p.Mat.G * 1e-9; }},
    {nullptr, "\n_________________________Среда передачи волны_____________________\n", nullptr},
    {"Плотность:",          " кг/м3 \n", [](const TModelParams& p) { return p.TrMat.Density; }},
    {"Скорость звука:",     " м/с \n",   [](const TModelParams& p) { return p.TrMat.SSpeed; }},
    {"Коэф а:",             " м/с \n",   [](const TModelParams& p) { return p.TrMat.CoefA; }},
    {"Коэф b:",             " \n",       [](const TModelParams& p) { return p.TrMat.CoefB; }},
    {"Искровая пост. К:",   " В*с^(1/2)/м \n", [](const TModelParams& p) { return p.TrMat.SparkK; }},
    {"Показатель адиабаты:", " \n",      [](const TModelParams& p) { return p.TrMat.AdiabK; }},
    {nullptr, "\n______________________________Генератор___________________________\n", nullptr},
    {"Емкость:",            " мкФ \n",   [](const TModelParams& p) { return p.Gen.C * 1e6; }},
    {"Напряжение:",         " кВ \n",    [](const TModelParams& p) { return p.Gen.U * 0.001; }},
    {"Сопротивление:",      " мОм \n",   [](const TModelParams& p) { return p.Gen.R * 1000; }},
    {"Индуктивность:",      " мкГн \n",  [](const TModelParams& p) { return p.Gen.L * 1e6; }},
    {nullptr, "\n______________________________Проводник___________________________\n", nullptr},
    {"Плотность:",          " кг/м3 \n", [](const TModelParams& p) { return p.Wire.Density; }},
    // Written unscaled: a usual wire's 1.78e-8 ohm*m shows as 0.000.
    {"Уд. сопротивление:",  " Ом*м \n",  [](const TModelParams& p) { return p.Wire.Resistivity; }},
    {"Диаметр:",            " мм \n",    [](const TModelParams& p) { return p.Wire.Radius * 1000 * 2; }},
    {"Длина:",              " мм \n",    [](const TModelParams& p) { return p.Wire.Length * 1000; }},
    {"Энергия сублимации:", " МДж/кг \n", [](const TModelParams& p) { return p.Wire.Ws * 1e-6; }},
    {nullptr, "\n__________________________Временные параметры_____________________\n", nullptr},
    {"Конечное время:",     " мкс \n",   [](const TModelParams& p) { return p.Time.EndTime * 1e6; }},
    {"Шаг вывода данных:",  " мкс \n",   [](const TModelParams& p) { return p.Time.PrintPeriodTime * 1e6; }},
    {nullptr, "Сохранение профиля волн механических напряжений:\n", nullptr},
    {"Начальный момент:",   " мкс \n",   [](const TModelParams& p) { return p.Time.TBeginWSave * 1e6; }},
    {"Шаг:",                " мкс \n",   [](const TModelParams& p) { return p.Time.TPeriodWSave * 1e6; }},
    {nullptr, "\n_______________________________Сетка______________________________\n", nullptr},
    // The grid lengths are held in micrometres.
    {"Расстояние до границы патрона:",          " мм \n",  [](const TModelParams& p) { return p.Grid.LengthTrMat * 0.001; }},
    {"Расстояние патрон - граница материала:",  " мм \n",  [](const TModelParams& p) { return p.Grid.LengthMat * 0.001; }},
    {"Шаг по сетке передающей среды:",          " мкм \n", [](const TModelParams& p) { return p.Grid.StepTrMat * 1e6; }},
    {"Шаг по сетке разрушаемого материала:",    " мкм \n", [](const TModelParams& p) { return p.Grid.StepMat * 1e6; }},
    {nullptr, "\n______________________________Разное______________________________\n", nullptr},
    {"Начальное давление в канале:",   " мПа \n", [](const TModelParams& p) { return p.Other.ChPress * 1e-6; }},
    {"Время начала отбора давления:",  " мкс \n", [](const TModelParams& p) { return p.Other.tPist * 1e6; }},
    {"Коэффициент отбора давления:",   " \n",     [](const TModelParams& p) { return p.Other.kPist; }},
};
// clang-format on

constexpr std::size_t LabelWidth = 40;

} // namespace

std::string FormatReport(const TModelParams& params) {
    std::string out;
    for (const TReportItem& item : Items) {
        if (item.Label) {
            // The label is padded in bytes of the file's code page, as "%40s" pads there.
            const std::string label = Utf8ToCp1251(item.Label);
            // Padding counts code-page bytes, not UTF-8 bytes. "Плотность:" is 10 bytes in
            // Windows-1251 and gets 30 spaces, whereas its 19 UTF-8 bytes would give only 21. A
            // label of 40 bytes or more gets no padding and is not cut, which pushes its value
            // right.
            if (label.size() < LabelWidth) out.append(LabelWidth - label.size(), ' ');
            out += label;
            out += ' ';
            // Width 10, 3 decimals: 1000 becomes "  1000.000". A number wider than 10 characters
            // is written whole and shifts the Tail.
            out += PrintfFixed(item.Value(params), 10, 3);
        }
        // Headings reach the file through the same conversion as the labels, so the whole report
        // is in one code page.
        out += Utf8ToCp1251(item.Tail);
    }
    return out;
}

TFileWriteResult WriteReport(const std::string& path, const TModelParams& params) {
    // The report text is complete before the write starts. Whether the write succeeded comes back
    // in the returned result.
    return WriteWholeFile(path, FormatReport(params));
}

} // namespace Model
