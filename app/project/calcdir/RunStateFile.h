// How a calculation's run went, kept beside its cfg copy in "run-state.txt": written as running
// when the run starts (with the host, process id and start time of the copy that runs it) and
// rewritten when it ends (finished, stopped, broken off, a result file not written, refused).
// Both the desktop program and the runner write it; the calculations list reads it to mark the
// calculations that did not finish. A file that still says running while the process that wrote
// it is gone tells of a run that ended without a record (killed, crashed). A calculation without
// the file (made before the file existed) tells nothing.
//
//     TRunStateRecord r = RunningRecord();                    // this process, now
//     WriteRunState(calcDir, r);                              // at the start
//     r.State = TRunStateKind::Stopped;  r.ModelTimeUs = 18.0;
//     WriteRunState(calcDir, r);                              // at the end
//     if (const auto found = ReadRunState(calcDir))
//         switch (RunOutcome(*found, Project::TProjectLock::HostName())) { ... }
//
// The file is a version line and "key=value" lines of text, read as untrusted input: at most
// MaxRunStateBytes, every field checked, anything else makes it damaged (nothing read).
#pragma once

#include "base/FileWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Project {

inline constexpr const char* RunStateFileName = "run-state.txt";
inline constexpr std::size_t MaxRunStateBytes = 8192;
// The room kept beside run-state.txt for its end record (see WriteRunState).
inline constexpr const char* RunStateSpareName = ".run-state.spare";

enum class TRunStateKind {
    Running,     // started, its end not written yet
    Finished,    // reached its end time
    Stopped,     // stopped by the user (or a signal) at ModelTimeUs
    NotFinite,   // broken off at ModelTimeUs: the solution stopped being finite
    WriteFailed, // broken off at ModelTimeUs: Detail names the file and the reason
    Refused,     // never computed: Detail says why
};

struct TRunStateRecord {
    TRunStateKind State = TRunStateKind::Running;
    std::string Host;
    std::int64_t Pid = 0;
    std::uint64_t ProcessStart = 0; // clock ticks after boot, as the project lock keeps it
    std::int64_t Started = 0;       // seconds since the epoch, when the run started
    double ModelTimeUs = 0;         // model time reached, us (not Running or Refused)
    std::string Detail;             // WriteFailed: the file; Refused: the reason; one line
    bool operator==(const TRunStateRecord&) const = default;
};

// A running record of this process, started now.
TRunStateRecord RunningRecord();

std::string FormatRunState(const TRunStateRecord& record);
std::optional<TRunStateRecord> ParseRunState(const std::string& text);

// Writes calcDir/run-state.txt whole. A running record first makes the spare beside it
// (RunStateSpareName): MaxRunStateBytes of real blocks, so that the end record still has its room
// when the run has filled the disk; a failure to make it fails the write. An end record is
// written into the spare's space and renamed over run-state.txt, so that a reader sees the old
// record or the new one, never half of one; without a spare (a record of a run never started)
// it is written through a temporary file (Base::WriteWholeFile).
Base::TFileWriteResult WriteRunState(const std::string& calcDir, const TRunStateRecord& record);
// Nothing when the file is missing, unreadable, too long or damaged.
std::optional<TRunStateRecord> ReadRunState(const std::string& calcDir);

// How a calculation's run stands, with the process-gone rule applied to a running record.
enum class TRunOutcome {
    Running,    // its process lives (or runs on another host, which cannot be looked at)
    Finished,   // reached its end time
    Incomplete, // stopped, broken off, refused
    Lost,       // says running, but its process is gone: ended without a record
};
TRunOutcome RunOutcome(const TRunStateRecord& record, const std::string& thisHost);

// Why a calculation did not finish, for the calculations list (Russian, numbers with
// decimalSeparator); empty for a running or finished one.
std::string RunStateText(const TRunStateRecord& record, TRunOutcome outcome, char decimalSeparator);

} // namespace Project
