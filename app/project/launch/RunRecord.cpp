/*
 * Turns how a run ended into the run-state record that the count command and the runner both
 * write, and finds the model time reached. EndRecord checks the end's fields in a fixed order: a
 * failed exit or a refused set-up comes first, then a fault, and only then a stop or a finish.
 */
#include "project/launch/RunRecord.h"

#include "model/calc/BurstModel.h"
#include "results/ResultTail.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace Project {

namespace {

constexpr const char* ElectricTable = "301_ElectricParams.dat";

} // namespace

double ReachedTimeUs(const std::string& resultDir, double fallbackUs) {
    double t = 0;
    const std::string path = (std::filesystem::path(resultDir) / ElectricTable).string();
    // Any result but Ok, or a t that is not finite, gives fallbackUs.
    if (Results::ReadLastRowValue(path, "t", t) == Results::TTailResult::Ok && std::isfinite(t))
        return t;
    return fallbackUs;
}

TRunStateRecord EndRecord(TRunStateRecord record, const Model::TRunEnd& end, double reachedUs) {
    record.ModelTimeUs = reachedUs;
    record.Detail.clear();
    // A refusal keeps ModelTimeUs at 0, whatever reachedUs was, since RefusedRecord resets it.
    if (end.ExitCode != 0) return RefusedRecord(record, end.Error);
    if (end.InitResult == 0) return RefusedRecord(record, end.SetupRefusal);
    switch (end.Fault) {
    case Model::TRunFault::WriteFailed:
        record.State = TRunStateKind::WriteFailed;
        record.Detail = end.FaultText;
        return record;
    case Model::TRunFault::NotFinite: {
        // The engine's own word on where it broke off.
        double at = 0;
        const std::string& text = end.FaultText;
        // from_chars reads the number at the front of the text, so "12.5 us" gives 12.5. Text that
        // does not start with a number leaves reachedUs in place.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), at);
        if (r.ec == std::errc() && std::isfinite(at)) record.ModelTimeUs = at;
        record.State = TRunStateKind::NotFinite;
        return record;
    }
    case Model::TRunFault::None:
        break;
    }
    record.State = end.Stopped ? TRunStateKind::Stopped : TRunStateKind::Finished;
    return record;
}

TRunStateRecord RefusedRecord(TRunStateRecord record, const std::string& why) {
    record.State = TRunStateKind::Refused;
    record.ModelTimeUs = 0;
    record.Detail = why;
    return record;
}

} // namespace Project
