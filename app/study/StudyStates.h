// How a study's points stand and what a resume does with them. The owner of a study brings the
// points' states up to date from the run-state.txt their runs write (the points write nothing
// else), checks every point that is to run with the launch path's check-only call before the
// first one starts, and on a resume picks the points that run again.
//
//     UpdateStates(study, projectDir, TProjectLock::HostName(), EUpdateFor::Resume);
//     const TResumePlan plan = PlanResume(study);
//     Model::TModelParams base = *ReadStudyBase(studyDir, study).Params;
//     model.Params = base;                                  // with the engine choice of the run
//     std::vector<int> toCheck = plan.Run;
//     toCheck.insert(toCheck.end(), plan.Check.begin(), plan.Check.end());
//     const auto refused = CheckPoints(model, study, toCheck, runnerWords);  // model.Params kept
//     ApplyCheck(study, toCheck, refused);                  // refused, or waiting again
//     WriteStudyFile(studyDir, study);
//     for (const TStudyPoint& p : study.Points)
//         if (p.State == EPointState::Waiting) ... start p (a new directory unless it has one) ...
#pragma once

#include "model/ModelParams.h"
#include "project/calcdir/RunStateFile.h"
#include "project/launch/Launch.h"
#include "study/StudyFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Model {
class TBurstModel;
}

namespace Study {

// A point's state and reason as its run-state record tells them (a running record whose process
// is gone is lost, by the project lock's rule). Reasons in the runner's words.
struct TPointStanding {
    EPointState State;
    std::string Reason;
};
TPointStanding StandingFromRun(const Project::TRunStateRecord& record, const std::string& thisHost);

// Who brings the states up to date: the owner while its points run, or a new owner taking up a
// study whose last owner is gone.
enum class EUpdateFor { Running, Resume };

// For every point of this machine (no job id) with a calculation directory: its state from the
// directory's run-state.txt, or missing when the directory was renamed or deleted. A point whose
// directory has no readable run-state.txt (its run not started yet) keeps its state; only on a
// resume is a point that the last owner marked running lost, as nothing runs it any more. A
// point whose state stays keeps its reason, which may say more than the file (the signal that
// ended a lost run). A cluster's points are UpdateClusterStates' to judge.
void UpdateStates(TStudy& study, const std::string& projectDir, const std::string& thisHost,
                  EUpdateFor purpose = EUpdateFor::Running);

// The loop both updates share: for each point of one kind with a calculation directory, missing
// when the directory is gone, else the standing that standing(point, dir) gives, if any (none
// keeps the point as it is). Reasons are clipped to what the study file keeps.
enum class EPointsOf { ThisMachine, Cluster };
using TStandingOf =
    std::function<std::optional<TPointStanding>(const TStudyPoint& point, const std::string& dir)>;
void UpdatePointStates(TStudy& study, const std::string& projectDir, EPointsOf which,
                       const TStandingOf& standing);

// "point 3 (gen.U=15000)": a point as the runner's messages name it.
std::string PointLabel(const TStudyPoint& point);

enum class EResumeAction {
    Keep,     // finished, broken off (the same model would break off again), running
              // elsewhere, or missing (shown; not run again unasked)
    Run,      // waiting: runs in the directory made for it at submission, or in a new one
    RunAgain, // stopped, lost or failed: runs again in a new directory; the old one stays,
              // marked by its run-state
    Check,    // refused: stays refused unless the check now passes
};
EResumeAction ResumeAction(EPointState state);

struct TResumePlan {
    std::vector<int> Run;   // point indexes that start (waiting ones, and those run again)
    std::vector<int> Check; // refused points to check again; they run once the check passes
};
// The plan of a resume. The points run again are set back to waiting, without their old
// directory, reason and job id; nothing else in the study changes.
TResumePlan PlanResume(TStudy& study);

// The parameter set of a point: the base with the point's changes.
Model::TModelParams PointParams(const Model::TModelParams& base, const TStudyPoint& point);

// A point the check-only launch refused.
struct TPointRefusal {
    int Index = 0;
    std::string Changes;                           // the point's fields, "gen.C=-1e-06"
    std::vector<Project::TLaunchRefusal> Refusals; // as CheckLaunch gave them
    std::string Reason; // the refusals in the caller's words, one per line
};
// Words one refusal of a point whose parameter set is params (the runner's, the program's).
using TRefusalWords = std::function<std::string(const Project::TLaunchRefusal& refusal,
                                                const Model::TModelParams& params)>;

// Runs the check-only launch (grid, physical checks, engine library) on each listed point's
// parameter set; model holds the base set and the engine choice, and holds the base set again
// afterwards. The refused points, in index order.
std::vector<TPointRefusal> CheckPoints(Model::TBurstModel& model, const TStudy& study,
                                       const std::vector<int>& indexes, const TRefusalWords& words);

// The check's outcome in the study: refused points are refused with the reason; checked points
// that were refused before and now pass wait again.
void ApplyCheck(TStudy& study, const std::vector<int>& checked,
                const std::vector<TPointRefusal>& refused);

} // namespace Study
