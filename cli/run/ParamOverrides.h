// Changing single parameters of a model from the command line, and listing them.
#pragma once

#include "model/ModelParams.h"

#include <string>
#include <string_view>

namespace Cli {

// A number as a script writes it: decimal point, optional exponent, optional sign; read the
// same in every locale. False for anything else, also for "nan" and "inf": a calculation of
// such a value would only produce nonsense.
bool ParseNumber(std::string_view text, double& value);

// Applies "NAME=VALUE" (NAME as "gen.U", "trmat.SparkK", ...). Returns an empty string when
// done, else the error naming the parameter or the value ("'nan' must be a finite number").
std::string ApplySet(Model::TModelParams& params, std::string_view assignment);

// The shortest text that reads back as the same double: a listed model fed back through --set
// is the same model, bit for bit. 40 um entered in the dialog (40 x 1e-6 m) lists as
// 3.9999999999999996e-05, not as the 4e-05 that would read back one unit in the last place
// higher; 20000 lists as 20000.
std::string ListedValue(double v);

// Every parameter, one "NAME=VALUE" line each in record order, each value as ListedValue.
std::string ListParams(const Model::TModelParams& params);

} // namespace Cli
