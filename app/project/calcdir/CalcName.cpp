/*
 * Names a calculation from the local clock: LocalNow reads the time, CalcBaseName prints it in
 * fixed-width fields, and CalcNameWithCounter adds the per-minute counter.
 */
#include "project/calcdir/CalcName.h"

#include <chrono>
#include <cstdio>

namespace Project {

std::tm LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

std::string CalcBaseName(const std::tm& t) {
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d_%02d.%02d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min);
    return buf;
}

std::string CalcNameWithCounter(const std::string& baseName, int counter) {
    return counter == 0 ? baseName : baseName + "_" + std::to_string(counter);
}

} // namespace Project
