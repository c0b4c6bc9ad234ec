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
// done, else the error naming the parameter or the value.
std::string ApplySet(Model::TModelParams& params, std::string_view assignment);

// The shortest text of at most 15 significant digits: the exact shortest form when it is that
// short, else the value rounded to 15 digits ("4e-05" for 3.9999999999999996e-05).
std::string ListedValue(double v);

// Every parameter, one "NAME=VALUE" line each in record order, each value as ListedValue.
std::string ListParams(const Model::TModelParams& params);

} // namespace Cli
