/*
 * Turns a result file name and a column name into the descriptive text used in the results tree's
 * tool tips. Fixed tables are looked up by exact file name and column in Meanings. Stress profile
 * files, whose names vary, are matched by prefix in Profiles, and their columns are resolved by
 * name rules. Column names are trimmed of the padding spaces the files carry before any
 * comparison. An unknown file or column gives an empty string.
 */
#include "results/ColumnMeaning.h"

#include <array>

namespace Results {

namespace {

struct TMeaning {
    std::string_view File;   // the table's name, or its prefix for the stress profiles
    std::string_view Column; // empty: the table itself
    std::string_view Text;
};

// The tables of the engine's result directory; their column names and unit labels are the
// engine's, the texts what an engineer reads in them.
constexpr std::array<TMeaning, 58> Meanings{{
    {"301_ElectricParams.dat", "", "Разрядный контур: ток, напряжения, энергии, мощность канала"},
    {"301_ElectricParams.dat", "t", "время, мкс"},
    {"301_ElectricParams.dat", "rCh", "сопротивление канала, Ом"},
    {"301_ElectricParams.dat", "IGit", "ток генератора, кА"},
    {"301_ElectricParams.dat", "UzGit", "напряжение генератора, кВ"},
    {"301_ElectricParams.dat", "ULGit", "напряжение на индуктивности контура, кВ"},
    {"301_ElectricParams.dat", "UrCh", "напряжение на канале, кВ"},
    {"301_ElectricParams.dat", "WrGit", "энергия, потерянная в сопротивлении контура, кДж"},
    {"301_ElectricParams.dat", "dWdTch", "мощность канала, МВт (в таблице под подписью kJ)"},
    {"301_ElectricParams.dat", "Wch", "энергия, выделенная в канале, кДж"},
    {"302_ChannelParams.dat", "", "Канал разряда: радиус, индуктивность, давление, энергии"},
    {"302_ChannelParams.dat", "t", "время, мкс"},
    {"302_ChannelParams.dat", "RaCh", "радиус канала, мм"},
    {"302_ChannelParams.dat", "LCh", "индуктивность канала, мкГн"},
    {"302_ChannelParams.dat", "PCh", "давление в канале, МПа"},
    {"302_ChannelParams.dat", "RABch", "работа расширения канала, кДж"},
    {"302_ChannelParams.dat", "Wch/Vch", "удельная энергия канала, кДж/см³"},
    {"302_ChannelParams.dat", "Ragr1", "радиус границы патрона, мм"},
    {"302_ChannelParams.dat", "Ragr2", "внешний радиус расчетной области, мм"},
    {"302_ChannelParams.dat", "TwireExpl", "время взрыва проволочки, мкс"},
    {"302_ChannelParams.dat", "WwireExpl", "энергия, вложенная до взрыва проволочки, Дж"},
    {"303_PressureParams.dat", "", "Давления в патроне и напряжения в материале у его границы"},
    {"303_PressureParams.dat", "t", "время, мкс"},
    {"303_PressureParams.dat", "PCh", "давление в канале, МПа"},
    {"303_PressureParams.dat", "PgrCh", "давление среды у границы канала, МПа"},
    {"303_PressureParams.dat", "PgrM", "давление среды у границы патрона, МПа"},
    {"303_PressureParams.dat", "sig1", "радиальное напряжение в материале у патрона, МПа"},
    {"303_PressureParams.dat", "sig2", "тангенциальное напряжение в материале у патрона, МПа"},
    {"304_EnergyParams.dat", "", "Баланс энергии, кДж"},
    {"304_EnergyParams.dat", "t", "время, мкс"},
    {"304_EnergyParams.dat", "WrGit", "потери в сопротивлении контура, кДж"},
    {"304_EnergyParams.dat", "Wch", "энергия, выделенная в канале, кДж"},
    {"304_EnergyParams.dat", "RABch", "работа расширения канала, кДж"},
    {"304_EnergyParams.dat", "WPl", "внутренняя энергия плазмы, кДж"},
    {"304_EnergyParams.dat", "Wizl", "энергия, унесенная излучением, кДж"},
    {"305_EnergyParams2.dat", "", "Баланс энергии в процентах от запасенной энергии W0"},
    {"305_EnergyParams2.dat", "t", "время, мкс"},
    {"305_EnergyParams2.dat", "Wrgit_n", "потери в сопротивлении контура, % от W0"},
    {"305_EnergyParams2.dat", "WCh_n", "энергия канала после взрыва проволочки, % от W0"},
    {"305_EnergyParams2.dat", "RABch_n", "работа расширения канала, % от W0"},
    {"305_EnergyParams2.dat", "WPl_n", "внутренняя энергия плазмы, % от W0"},
    {"305_EnergyParams2.dat", "Wizl_n", "энергия, унесенная излучением, % от W0"},
    {"307_MatParams_mid.dat", "", "Напряжения в контрольной ячейке материала"},
    {"307_MatParams_mid.dat", "t", "время, мкс"},
    {"307_MatParams_mid.dat", "sig1", "радиальное напряжение, МПа"},
    {"307_MatParams_mid.dat", "sig2", "тангенциальное напряжение, МПа"},
    {"307_MatParams_mid.dat", "R", "радиус контрольной ячейки, мм"},
    {"314_PuzirParams.dat", "", "Пузырь: радиус, давление, энтальпия, скорость стенки"},
    {"314_PuzirParams.dat", "t", "время, мкс"},
    {"314_PuzirParams.dat", "Rpuz", "радиус пузыря, мм"},
    {"314_PuzirParams.dat", "Ppuz", "давление в пузыре, МПа"},
    {"314_PuzirParams.dat", "H", "энтальпия жидкости у стенки пузыря, Дж/кг"},
    {"314_PuzirParams.dat", "dvdt", "ускорение стенки пузыря, м/с² (в таблице ×1000)"},
    {"314_PuzirParams.dat", "drdt", "скорость стенки пузыря, м/с (в таблице ×1000)"},
    {"315_tWavetoBorder.dat", "", "Волна у внешней границы: напряжение вдоль радиуса"},
    {"315_tWavetoBorder.dat", "R", "радиус, мм"},
    {"315_tWavetoBorder.dat", "P(sig)", "радиальное напряжение, МПа"},
    {"315_tWavetoBorder.dat", "t", "время выхода волны на границу, мкс"},
}};

// The stress profiles are named by their time: they are matched by the start of the name.
struct TProfile {
    // Compared with the start of the file name only. For example "SRad_" matches a file named
    // "SRad_" followed by anything.
    std::string_view Prefix;
    std::string_view Table;
    std::string_view Stress; // the second column, whose name carries the time
    std::string_view Third;  // the third column
};
// The two prefixes differ from their first letter on, so a file name can match at most one of
// them.
constexpr std::array<TProfile, 2> Profiles{{
    {"SRad_", "Радиальные напряжения вдоль радиуса в момент записи", "радиальное напряжение, МПа",
     "смещение узла, мм"},
    {"STan_", "Тангенциальные напряжения в материале в момент записи",
     "тангенциальное напряжение, МПа", "радиус границы патрона, м"},
}};

// Column names are written right-aligned in fixed fields, "Wch/Vch " with its blank.
std::string_view Trimmed(std::string_view s) {
    // Only spaces are stripped, from both ends. For example " Wch/Vch " becomes "Wch/Vch" and then
    // matches its row.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

const TProfile* ProfileOf(std::string_view fileName) {
    for (const TProfile& p : Profiles)
        if (fileName.substr(0, p.Prefix.size()) == p.Prefix) return &p;
    return nullptr;
}

} // namespace

std::string TableMeaning(std::string_view fileName) {
    // A profile file returns its Table text. Any other file looks up the row whose Column is
    // empty.
    if (const TProfile* p = ProfileOf(fileName)) return std::string(p->Table);
    return ColumnMeaning(fileName, "");
}

std::string ColumnMeaning(std::string_view fileName, std::string_view column) {
    // Trimming comes first, so a column padded to nothing counts as empty and yields the table's
    // own text.
    column = Trimmed(column);
    if (const TProfile* p = ProfileOf(fileName)) {
        if (column.empty()) return std::string(p->Table);
        if (column == "R") return "радиус, мм";
        // R has one fixed text, dR and Rgr take the profile's third-column text, and any other
        // name is taken as the stress column. For example, in a "STan_" file "dR" gives that
        // profile's Third.
        if (column == "dR" || column == "Rgr") return std::string(p->Third);
        return std::string(p->Stress);
    }
    // The lookup scans Meanings in order and returns the first row where both File and Column are
    // equal.
    for (const TMeaning& m : Meanings)
        if (m.File == fileName && m.Column == column) return std::string(m.Text);
    // FillResultsTree sets this empty text as the tool tip, so an unknown column shows none.
    return {};
}

} // namespace Results
