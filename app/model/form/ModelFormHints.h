// What each box of the model dialog holds, as its tooltip says it: the parameter's meaning, its
// unit as the dialog shows it, and the values the checks before a start allow, in the dialog's
// units. The limit is the one the physical checks compare against (RangeLimit of the
// parameter's AllowedRange), turned into the box's unit, so the tooltip cannot promise a value
// the start then refuses. The meanings are a table here; TCfgForm only attaches the texts.
//
//     const QLocale loc;
//     edit->setToolTip(FieldToolTip(field, loc));
//     // "Зарядное напряжение генератора, кВ. Допустимо: больше 0."
//     if (auto limit = FieldLimit(field)) ... limit->Bound is in the box's unit
#pragma once

#include "model/ModelChecks.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace Model {

// The lower limit the physical checks set on box `field` (index into DialogFields()), in the
// box's unit: a value entered passes when it is above Bound, or equal to it with Inclusive.
// Nothing when any finite number passes.
std::optional<TRangeLimit> FieldLimit(int field);

// The unit of box `field` as the tooltip names it: the unit label beside the box, or, for a box
// without one, "безразмерный" or the rate's "1/с".
QString FieldUnitText(int field);

// "Допустимо: больше 0", "Допустимо: не меньше 0", "Допустимо: любое число", followed by the
// conditions between boxes of the grid ("; не меньше шага по сетке материала") where a check
// before the start makes them.
QString FieldAllowedText(int field, const QLocale& locale);

// The whole tooltip of box `field`, its label and its unit label:
// "<meaning>, <unit>. <allowed>.", with a line of its own for each sentence when that is long.
QString FieldToolTip(int field, const QLocale& locale);

// The tooltip of the button that brings back the new model's texts.
QString DefaultsButtonToolTip();

} // namespace Model
