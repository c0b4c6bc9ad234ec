// The name of a calculation: the local date and minute of its start, "dd.mm.yyyy_hh.mm", with
// "_1", "_2", ... for further calculations of the same project within the same minute.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace Project {

// The local calendar time now. Tests replace it to start several calculations "in one minute".
using TLocalClock = std::function<std::tm()>;
std::tm LocalNow();

// "dd.mm.yyyy_hh.mm" of t. The date always has this form, whatever the user's locale: a short
// date with "/" could not be a directory name.
std::string CalcBaseName(const std::tm& t);

// The base name with the counter: unchanged for 0, else base + "_" + counter.
std::string CalcNameWithCounter(const std::string& baseName, int counter);

} // namespace Project
