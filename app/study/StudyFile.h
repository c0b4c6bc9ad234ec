// A parameter study as its owner (the runner, or the program that runs or submits it) keeps it:
// the base model, the varied parameters with their values, and one record per point with its
// calculation directory, its state, the reason it did not finish and its cluster job id. It is
// saved as the study file "study.txt" in the study's folder: plain text that people read and
// scripts cut with tabs.
//
//     kelvaro study 2
//     name<TAB>voltage
//     base<TAB>model.cfg
//     hash<TAB>fnv1a64:1f0c3a9d82e47b65         (of the 256 bytes of the base cfg copy)
//     sbatch<TAB>--partition=short<TAB>--time=01:00:00  (a cluster study's options; may be absent)
//     vary<TAB>gen.U<TAB>10000,15000,20000       (a second vary line for a second parameter)
//     vary<TAB>mat.SSpeed+mat.CoefA<TAB>2000,2500 (a field the model dialog sets with it)
//     points<TAB>3
//     index<TAB>gen.U<TAB>changes<TAB>calculation<TAB>state<TAB>reason<TAB>job<TAB>set
//     0<TAB>10000<TAB>gen.U=10000<TAB>Расчет_...<TAB>finished<TAB><TAB><TAB>0
//     ...
//
// Each point line carries its own values, so points need not be the grid of the vary lines: a
// study may vary up to MaxVariedParams parameters, and points are added to it later (AddPoints),
// each addition a new "set" (numbered from 0, in file order; on a cluster each set goes as its
// own job array). A vary line's list is the grid the study was made of, and may be empty. Files
// of version 1 ("kelvaro study 1": points the grid of the vary lines, no set column) are still
// read, as one set.
//
// Values are in round-trip form; "changes" are the fields the point sets in the parameter set,
// as --set writes them; the calculation directory is relative to the project (empty until it is
// made). In text fields a backslash, tab, line feed and carriage return are written \\ \t \n \r.
// The sbatch line keeps the options of the study's last submission that choose where and how
// long its tasks run, so a resubmission goes to the same partition and account; files without
// it (older ones, studies run on one machine) read as before.
//
//     TStudy study = NewStudy("voltage", "model.cfg", CfgHash(bytes), varied);
//     study.Points[3].State = EPointState::Stopped;
//     if (const std::string why = SaveStudyFile(studyDir, study); !why.empty()) fail(why);
//     const TStudyRead read = ReadStudyFile(studyDir);   // read.Error names file, line and fault
//
// The file is read as untrusted input: at most MaxStudyFileBytes, the point count checked
// (at most MaxStudyPoints) before anything is kept, every field checked (a point's changes must
// be those of its values, in version 1 its values those of its index; a job id is a Slurm id,
// digits with "_" and a task at most, as it goes to the cluster's commands). The sbatch options
// read back are only the kept ones below, each with its value: the words go to sbatch, so any other
// option makes the file damaged. A damaged file gives an error and no study.
#pragma once

#include "base/FileWriter.h"
#include "study/StudyPoints.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Study {

inline constexpr const char* StudyFileName = "study.txt";
inline constexpr const char* StudyFileVersion = "kelvaro study 2";
inline constexpr const char* StudyFileVersion1 = "kelvaro study 1";
inline constexpr std::size_t MaxStudyFileBytes = 4 << 20;
inline constexpr std::size_t MaxStudyTextBytes = 4096; // a name, directory or reason
inline constexpr std::size_t MaxJobIdBytes = 64;

enum class EPointState {
    Waiting,   // not started (or submitted to a cluster and not started yet)
    Running,   // its process runs
    Finished,  // reached its end time
    Stopped,   // stopped by the user or a signal
    BrokenOff, // the solution stopped being finite
    Failed,    // a result file could not be written
    Refused,   // the checks or the engine's set-up refused the point's model
    Lost,      // its run ended without a record (killed, crashed, left the cluster's queue)
    Missing,   // its calculation directory was renamed or deleted
};

// "waiting", "running", "finished", "stopped", "broken off", "failed", "refused", "lost",
// "missing"; and back.
const char* PointStateWord(EPointState state);
std::optional<EPointState> PointStateFromWord(std::string_view word);

struct TStudyPoint {
    int Index = 0;
    std::vector<double> Values;        // one per varied parameter, in their order
    std::vector<TFieldChange> Changes; // the fields the point sets in the parameter set
    std::string CalcDir;               // relative to the project; empty until made
    EPointState State = EPointState::Waiting;
    std::string Reason; // why it did not finish, as its owner words it
    std::string JobId;  // the cluster's job id, "4711_3"; empty for a point run on this machine
    int Set = 0;        // the points added at once share a set: one cluster job array each
    bool operator==(const TStudyPoint&) const = default;
};

struct TStudy {
    std::string Name;
    std::string BaseFile;       // the base model's file name as given ("model.cfg")
    std::uint64_t BaseHash = 0; // CfgHash of the base cfg copy's bytes
    std::vector<TVariedParam> Varied;
    std::vector<TStudyPoint> Points;
    // The kept sbatch options of the last submission to a cluster, "--partition=short".
    std::vector<std::string> SbatchWords;
    bool operator==(const TStudy&) const = default;
};

// The sbatch options a study keeps: those that choose where and how long a task runs.
inline constexpr const char* KeptSbatchOptions[] = {
    "partition",   "account",    "qos",         "time", "cpus-per-task", "mem",
    "mem-per-cpu", "constraint", "reservation", "gres", "nice"};

// Why words are not kept sbatch options, each with its value ("--partition=short", or
// "--partition" "short"; "--nice" alone, as its value is optional); empty when they are. A
// value is never an option of its own: one given as a word of its own must not start with "-".
std::string SbatchWordsProblem(const std::vector<std::string>& words);

// Of the user's sbatch words, the kept options as "--name=value" (also from sbatch's short
// forms, "-p short" or "-pshort"); the others are left out, to be given again at a resubmission.
std::vector<std::string> KeptSbatchWords(const std::vector<std::string>& words);

// A study whose points all wait: every combination of varied (CheckVaried passed).
TStudy NewStudy(std::string name, std::string baseFile, std::uint64_t baseHash,
                std::vector<TVariedParam> varied);

// Adds points with these values (one per varied parameter each, finite) to the study, as one
// new set, waiting. Empty when added; else why not (nothing is added then): a wrong count of
// values, a value that is not finite, more than MaxStudyPoints points in all.
std::string AddPoints(TStudy& study, const std::vector<std::vector<double>>& values);

// Chooses a study's points. The grid of the varied values chooses them all at once; a search
// chooses the next ones from the points that ended. The study's owner asks it whenever no point
// waits or runs, and adds what it gives (AddPoints) as one set.
class TPointChooser {
public:
    virtual ~TPointChooser() = default;
    // The values of the points to add now, given the study as it stands; none: nothing to add.
    virtual std::vector<std::vector<double>> Next(const TStudy& study) = 0;
};

// Every combination of the study's varied values (PointValues), once: into a study without
// points.
class TGridChooser final : public TPointChooser {
public:
    std::vector<std::vector<double>> Next(const TStudy& study) override;
};

// FNV-1a, 64 bits: a simple, stable check that the base copy is the model the study was made of.
std::uint64_t CfgHash(std::string_view bytes);

std::string FormatStudy(const TStudy& study);

struct TStudyRead {
    std::optional<TStudy> Study;
    std::string Error; // "line 9: unknown state 'done'"; with ReadStudyFile, the path first
};
TStudyRead ParseStudy(std::string_view text);

// The study file of the study folder studyDir, written whole (Base::WriteWholeFile) and read.
Base::TFileWriteResult WriteStudyFile(const std::string& studyDir, const TStudy& study);
// The same write, told as the owner tells it: empty once written, else "cannot write
// <studyDir>/study.txt: <reason>".
std::string SaveStudyFile(const std::string& studyDir, const TStudy& study);
TStudyRead ReadStudyFile(const std::string& studyDir);

} // namespace Study
