/*
 * Brings a study's points up to date from the run-state records in their calculation directories,
 * and plans and applies a resume. UpdatePointStates is the shared loop: it picks the points of one
 * kind, leaves alone those whose directory cannot be probed, marks gone directories missing, and
 * asks a callback for every other standing. UpdateStates supplies that callback from run-state.txt
 * through StandingFromRun. PlanResume resets points by ResumeAction's verdict, CheckPoints runs
 * the check-only launch per point on a borrowed model, and ApplyCheck writes refusals back or
 * returns formerly refused points to waiting.
 */
#include "study/StudyStates.h"

#include "model/calc/BurstModel.h"

#include <algorithm>
#include <filesystem>

using namespace Project;

namespace Study {

namespace fs = std::filesystem;

namespace {

std::string AtTime(double us) {
    return "model time " + RoundTripText(us) + " us";
}

// Whether the calculation directory is there; nothing when that cannot be told (no access).
std::optional<bool> DirThere(const std::string& path) {
    // The not_found test comes before the error check because status may set ec for a path that
    // does not exist; testing ec first would turn every deleted directory into "cannot tell". A
    // path that exists but is a file gives false, so the point counts as missing.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return false;
    if (ec) return std::nullopt;
    return st.type() == fs::file_type::directory;
}

std::string Clipped(std::string text) {
    // Cuts the reason to the byte bound the study file keeps, so a long engine message cannot grow
    // the file.
    if (text.size() > MaxStudyTextBytes) text.resize(MaxStudyTextBytes);
    return text;
}

} // namespace

TPointStanding StandingFromRun(const TRunStateRecord& record, const std::string& thisHost) {
    switch (record.State) {
    case TRunStateKind::Running:
        // A running record is only trusted while RunOutcome still finds its process; otherwise the
        // reason names the pid and host that are gone.
        if (RunOutcome(record, thisHost) == TRunOutcome::Lost)
            return {EPointState::Lost, "the run ended without a record: process " +
                                           std::to_string(record.Pid) + " on " + record.Host +
                                           " is gone"};
        return {EPointState::Running, {}};
    case TRunStateKind::Finished:
        return {EPointState::Finished, {}};
    case TRunStateKind::Stopped:
        return {EPointState::Stopped, "stopped at " + AtTime(record.ModelTimeUs)};
    case TRunStateKind::NotFinite:
        return {EPointState::BrokenOff, "broke off at " + AtTime(record.ModelTimeUs) +
                                            ": the solution stopped being finite"};
    case TRunStateKind::WriteFailed:
        return {EPointState::Failed, "broke off at " + AtTime(record.ModelTimeUs) +
                                         ": a result file could not be written: " + record.Detail};
    case TRunStateKind::Refused:
        return {EPointState::Refused, record.Detail};
    }
    // Reached only for a state value outside the enumerators, which then counts as lost with no
    // reason.
    return {EPointState::Lost, {}};
}

void UpdatePointStates(TStudy& study, const std::string& projectDir, EPointsOf which,
                       const TStandingOf& standing) {
    for (TStudyPoint& point : study.Points) {
        // The job id picks the kind: ThisMachine takes only points with an empty job id, Cluster
        // only those with one, so a point with job id "4711_2" is skipped here on a ThisMachine
        // pass.
        if (point.CalcDir.empty() || point.JobId.empty() != (which == EPointsOf::ThisMachine))
            continue;
        const std::string dir = (fs::path(projectDir) / point.CalcDir).string();
        const std::optional<bool> there = DirThere(dir);
        // With no access the state cannot be told, so the point keeps its state instead of being
        // called missing.
        if (!there) continue;
        const std::optional<TPointStanding> now =
            *there ? standing(point, dir)
                   : TPointStanding{EPointState::Missing,
                                    "the calculation directory was renamed or deleted"};
        // An empty answer from the callback leaves both state and reason as they were.
        if (!now) continue;
        point.State = now->State;
        point.Reason = Clipped(now->Reason);
    }
}

void UpdateStates(TStudy& study, const std::string& projectDir, const std::string& thisHost,
                  EUpdateFor purpose) {
    UpdatePointStates(
        study, projectDir, EPointsOf::ThisMachine,
        [&](const TStudyPoint& point, const std::string& dir) -> std::optional<TPointStanding> {
            // Without a record the point keeps its state, except on a resume, where a point still
            // marked running has nothing left to run it and becomes lost.
            TPointStanding now;
            if (const std::optional<TRunStateRecord> record = ReadRunState(dir))
                now = StandingFromRun(*record, thisHost);
            else if (purpose == EUpdateFor::Resume && point.State == EPointState::Running)
                now = {EPointState::Lost, "the run left no record in its calculation directory"};
            else
                return std::nullopt;
            // A reason already there may say more than the record (the signal of a lost run).
            if (now.State == point.State && !point.Reason.empty()) return std::nullopt;
            return now;
        });
}

std::string PointLabel(const TStudyPoint& point) {
    return "point " + std::to_string(point.Index) + " (" + ChangesText(point.Changes) + ")";
}

EResumeAction ResumeAction(EPointState state) {
    switch (state) {
    case EPointState::Waiting:
        return EResumeAction::Run;
    case EPointState::Stopped:
    case EPointState::Lost:
    case EPointState::Failed:
        return EResumeAction::RunAgain;
    case EPointState::Refused:
        return EResumeAction::Check;
    case EPointState::Running:
    case EPointState::Finished:
    case EPointState::BrokenOff:
    case EPointState::Missing:
        return EResumeAction::Keep;
    }
    return EResumeAction::Keep;
}

TResumePlan PlanResume(TStudy& study) {
    TResumePlan plan;
    for (TStudyPoint& point : study.Points) {
        switch (ResumeAction(point.State)) {
        case EResumeAction::Keep:
            break;
        case EResumeAction::RunAgain:
            point.State = EPointState::Waiting;
            point.CalcDir.clear();
            point.Reason.clear();
            point.JobId.clear();
            // A reset point has no directory now, so it joins plan.Run like a waiting point and
            // gets a new one.
            [[fallthrough]];
        case EResumeAction::Run:
            plan.Run.push_back(point.Index);
            break;
        case EResumeAction::Check:
            plan.Check.push_back(point.Index);
            break;
        }
    }
    return plan;
}

Model::TModelParams PointParams(const Model::TModelParams& base, const TStudyPoint& point) {
    Model::TModelParams params = base;
    ApplyChanges(params, point.Changes);
    return params;
}

std::vector<TPointRefusal> CheckPoints(Model::TBurstModel& model, const TStudy& study,
                                       const std::vector<int>& indexes,
                                       const TRefusalWords& words) {
    const Model::TModelParams base = model.Params;
    std::vector<int> sorted = indexes;
    // Sorting gives the refusals in index order; duplicates are not removed, so a repeated index
    // is checked and possibly refused twice.
    std::sort(sorted.begin(), sorted.end());
    std::vector<TPointRefusal> refused;
    // The engine library is the same for every point: once it was found, a point's own checks
    // (grid, physics) are all that is left to look at.
    bool engineFound = false;
    for (const int index : sorted) {
        // Indexes outside the study are skipped without a refusal.
        if (index < 0 || index >= int(study.Points.size())) continue;
        const TStudyPoint& point = study.Points[index];
        model.Params = PointParams(base, point);
        // Until one point passes, each check takes the model and so looks for the engine library;
        // after the first pass only the parameter set is checked.
        TLaunchResult r = engineFound ? CheckLaunch(model.Params) : CheckLaunch(model);
        engineFound = engineFound || r.Ok();
        if (r.Ok()) continue;
        TPointRefusal refusal{index, ChangesText(point.Changes), std::move(r.Refusals), {}};
        for (const TLaunchRefusal& one : refusal.Refusals)
            refusal.Reason += (refusal.Reason.empty() ? "" : "\n") + words(one, model.Params);
        refused.push_back(std::move(refusal));
    }
    // Puts the base set back so the caller's model is as it was before the loop.
    model.Params = base;
    return refused;
}

void ApplyCheck(TStudy& study, const std::vector<int>& checked,
                const std::vector<TPointRefusal>& refused) {
    for (const int index : checked) {
        if (index < 0 || index >= int(study.Points.size())) continue;
        TStudyPoint& point = study.Points[index];
        const auto it = std::find_if(refused.begin(), refused.end(),
                                     [&](const TPointRefusal& r) { return r.Index == index; });
        if (it != refused.end()) {
            point.State = EPointState::Refused;
            point.Reason = Clipped(it->Reason);
        } else if (point.State == EPointState::Refused) {
            point.State = EPointState::Waiting;
            point.CalcDir.clear();
            point.Reason.clear();
            point.JobId.clear();
        }
    }
}

} // namespace Study
