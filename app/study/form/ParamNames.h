// How the study window, the comparison table, its CSV and the chart name a model parameter: the
// model dialog's label and unit, with the page in brackets where a box on another page carries
// the same label. Both media have a "Скорость звука" and three pages a "Плотность"; a study
// that varies two of them must not show two columns headed alike. Labels found on one page only
// stay as the dialog shows them.
//
//     const TParamName n = ParamNameOf(field);      // field: index into Model::DialogFields()
//     header << n.Heading();                        // "Скорость звука (Материал), м/с"
//     legend = n.Label + " = " + value + " " + n.Unit;
#pragma once

#include <QString>

namespace Study {

struct TParamName {
    QString Label; // "Скорость звука (Материал)", "Зарядное напряжение"
    QString Unit; // "м/с"; empty for a value without a unit
    // The label with its unit after a comma: "Зарядное напряжение, кВ".
    QString Heading() const;
};

// The name of box `field`; an empty name for an index that is no box of the dialog.
TParamName ParamNameOf(int field);

} // namespace Study
