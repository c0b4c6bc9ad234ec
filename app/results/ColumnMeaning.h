// What the engine's result tables and their columns mean, in the user's words (Russian, UTF-8):
// the tool tips of the results tree, and any other place that names a column to a person.
//
//     TableMeaning("301_ElectricParams.dat");        // "Разрядный контур: токи, напряжения,
//     энергии" ColumnMeaning("301_ElectricParams.dat", "IGit"); // "ток генератора, кА"
//     ColumnMeaning("SRad_012.5_mks.dat", "s1_12.5mks"); // the profiles' columns by their kind
//
// Names the engine does not write give an empty text. The unit is the physical one; where a
// table's unit label says otherwise (dWdTch is power under "kJ"), the meaning says so.
#pragma once

#include <string>
#include <string_view>

namespace Results {

std::string TableMeaning(std::string_view fileName);
std::string ColumnMeaning(std::string_view fileName, std::string_view column);

} // namespace Results
