// The result files: eight tables filled during the run, the stress-profile pairs written on
// chosen print steps, and the one-off profile of the medium when the wave reaches the interface.
#pragma once

#include "engine/EngineState.h"

namespace Engine {

// The fixed names of the tables, in creation order.
extern const char* const ResultTableNames[TableCount];

// Creates the eight tables in ResultDir and writes their two header lines. When one cannot be
// created, the ones already open are closed and false is returned.
bool OpenResultTables(TEngineState& s);

// One row in each of the tables 301 to 314, showing the state left by the previous step.
void WriteTableRows(TEngineState& s);

// The radial stress profile and, once the material is active, the tangential one. A profile
// file that cannot be created or written is recorded as a write failure and cut back to its
// last whole line.
void WriteStressProfiles(TEngineState& s);

// The rows of table 315: the medium between the channel and the interface.
void WriteBorderRows(TEngineState& s);

// Closes the tables in creation order; a close that fails (the data did not reach the disk) is
// recorded as a write failure. After a fault each table is cut back to its last whole line, so a
// run broken off by a full disk leaves whole rows only.
void CloseResultTables(TEngineState& s);

// Records the first fault of the run: a result file at `path` failed with the system's error
// `err` (errno), or the solution stopped being finite at the current model time.
void RecordWriteFailure(TEngineState& s, const char* path, int err);
void RecordNotFinite(TEngineState& s);

// The name of a stress profile for the time tUs (microseconds), e.g. "SRad_012.5_mks.dat".
void ProfileFileName(char* out, int size, const char* prefix, double tUs);

} // namespace Engine
