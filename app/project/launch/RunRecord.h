// The run-state record (calcdir/RunStateFile.h) of a run as the count command and the runner
// start and end it: the same words in the file whichever of them ran the calculation.
//
//     TRunStateRecord record = RunningRecord();  WriteRunState(calcDir, record);
//     ... the run ends with `end` ...
//     const double reachedUs = ReachedTimeUs(resultDir, shownUs);
//     WriteRunState(calcDir, EndRecord(record, end, reachedUs));
#pragma once

#include "project/calcdir/RunStateFile.h"

#include <string>

namespace Model {
struct TRunEnd;
}

namespace Project {

// The model time of the last row the engine wrote (column t of 301_ElectricParams.dat), us;
// fallbackUs when the table has no row that can be read (the engine's whole microseconds).
double ReachedTimeUs(const std::string& resultDir, double fallbackUs);

// The record of the ended run: how it ended, and where.
TRunStateRecord EndRecord(TRunStateRecord record, const Model::TRunEnd& end, double reachedUs);

// The record of a start that was refused after its directory was made.
TRunStateRecord RefusedRecord(TRunStateRecord record, const std::string& why);

} // namespace Project
