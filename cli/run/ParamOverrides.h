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

// Every parameter, one "NAME=VALUE" line each in record order; the value in the shortest form
// that reads back exactly.
std::string ListParams(const Model::TModelParams& params);

} // namespace Cli
