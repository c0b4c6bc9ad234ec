// A study on disk: its folder and lock, its points' states from their run-state files, what a
// resume runs, and the check of every point before a start.
#include "model/CfgFile.h"
#include "model/calc/BurstModel.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"
#include "study/StudyFolder.h"
#include "study/StudyStates.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace Project;
using namespace Study;

namespace fs = std::filesystem;

namespace {

// The id of a process that has ended (and was reaped): a run or a lock of it is stale.
std::int64_t GonePid() {
    // The child is reaped before its id is returned: an unreaped zombie would still answer
    // kill(pid, 0) and look alive.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Gives n distinct values 1000 apart from 1e4: Values(3) is 10000, 11000, 12000.
std::vector<double> Values(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(1e4 + 1000 * i);
    return v;
}

} // namespace

TEST(StudyFolder, MakesTheFolderOnceWithTheBaseCopyAndRefusesOtherNames) {
    TScratchDir project;
    Model::TModelParams base = Model::DefaultDialogModel();
    // One field is changed from the dialog's defaults, so the byte comparison below shows the base
    // copy holds this set rather than the defaults.
    base.Gen.U = 17500;
    const TStudyMade made =
        CreateStudy(project.Path, "voltage", "m.cfg", base, {{"gen.U", {1e4, 2e4}}});
    ASSERT_EQ(made.Error, "");
    EXPECT_EQ(made.Dir, project.Path + "/.studies/voltage");
    const TStudyRead read = ReadStudyFile(made.Dir);
    ASSERT_TRUE(read.Study) << read.Error;
    EXPECT_EQ(*read.Study, made.Study);
    EXPECT_EQ(read.Study->Points.size(), 2u);
    const TBaseRead baseRead = ReadStudyBase(made.Dir, *read.Study);
    ASSERT_TRUE(baseRead.Params) << baseRead.Error;
    EXPECT_EQ(std::memcmp(&*baseRead.Params, &base, sizeof base), 0);

    // The base copy is the model the study was made of, or no point runs from it.
    {
        // The file is opened for both reading and writing so the byte at offset 17 is overwritten
        // in place without truncating; the size stays right, so only the content check can notice
        // the change.
        std::fstream f(made.Dir + "/base.cfg", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(17);
        f.put('\x7f');
    }
    EXPECT_NE(ReadStudyBase(made.Dir, *read.Study).Error.find("changed since the study was made"),
              std::string::npos);
    // At 255 bytes the size check fires instead, and its message names the 256 bytes that are
    // expected.
    fs::resize_file(made.Dir + "/base.cfg", 255);
    EXPECT_NE(ReadStudyBase(made.Dir, *read.Study).Error.find("not a model file of 256 bytes"),
              std::string::npos);

    struct Case {
        const char* Name;
        const char* Error;
    };
    // An existing name, an empty name, any leading dot (which covers . and ..), and a slash or tab
    // are each refused with their own message.
    const Case refused[] = {
        {"voltage", "a study named 'voltage' exists already"},
        {"", "a study needs a name"},
        {".", "may not begin with a dot"},
        {"..", "may not begin with a dot"},
        {".hidden", "may not begin with a dot"},
        {"a/b", "is not a plain directory name"},
        {"tab\there", "is not a plain directory name"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.Name);
        const TStudyMade again =
            CreateStudy(project.Path, c.Name, "m.cfg", base, {{"gen.U", {3e4}}});
        EXPECT_NE(again.Error.find(c.Error), std::string::npos) << again.Error;
        // A refused study gives no directory.
        EXPECT_EQ(again.Dir, "");
    }
    EXPECT_EQ(ReadStudyFile(made.Dir).Study, read.Study) << "the existing study stays as it was";
    // Only the first study's folder exists, so no refused name left a directory behind.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(project.Path + "/.studies"), fs::directory_iterator()),
        1);
    // 50 values of gen.U times 21 of gen.C make 1050 points; the error names that count and no
    // folder is made for it.
    EXPECT_NE(CreateStudy(project.Path, "many", "m.cfg", base,
                          {{"gen.U", Values(50)}, {"gen.C", Values(21)}})
                  .Error.find("1050 points"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(project.Path + "/.studies/many"));
}

TEST(StudyLock, ALiveOwnerHoldsTheStudyAndAGoneOneIsTakenOver) {
    TScratchDir study;
    // The parent process stays alive for the whole test, so a lock naming it counts as held by
    // someone else.
    TLockInfo other = ThisProcessLock();
    // The process that started this test lives on while it runs: another live owner.
    other.Pid = getppid();
    // The parent's own start time is stored so the lock matches the live process and is not taken
    // for a reused pid.
    other.StartTime = ProcessStartTime(other.Pid).value_or(0);
    other.User = "lena";
    { std::ofstream(study.Path + "/" + LockFileName) << FormatLock(other); }
    TStudyLock lock;
    const std::string held = lock.Acquire(study.Path);
    EXPECT_NE(held.find("is held by lena@" + other.Host + ", process " + std::to_string(other.Pid) +
                        ", since "),
              std::string::npos)
        << held;
    // An Acquire that fails leaves the lock unheld.
    EXPECT_FALSE(lock.Held());

    // A lock whose process has already been reaped is stale and is taken over without an error.
    other.Pid = GonePid();
    { std::ofstream(study.Path + "/" + LockFileName) << FormatLock(other); }
    EXPECT_EQ(lock.Acquire(study.Path), "");
    EXPECT_TRUE(lock.Held());
    // A second owner in this very process is held off as well.
    TStudyLock second;
    // Even a second TStudyLock in the same process is refused while the first one holds the lock.
    EXPECT_NE(second.Acquire(study.Path).find("is held by"), std::string::npos);
    lock.Release();
    // Release deletes the lock file, after which the second owner gets in.
    EXPECT_FALSE(fs::exists(study.Path + "/" + LockFileName));
    EXPECT_EQ(second.Acquire(study.Path), "");
}

// An owner opens a study only with its lock; a watcher reads a held one all the same; a folder
// without a study file is told as such, and no lock is taken in it.
TEST(StudyLock, AStudyIsOpenedUnderItsLockOrWatchedWhileAnotherHoldsIt) {
    TScratchDir project;
    const TStudyMade made = CreateStudy(project.Path, "voltage", "m.cfg",
                                        Model::DefaultDialogModel(), {{"gen.U", {1e4, 2e4}}});
    ASSERT_EQ(made.Error, "");
    const std::string empty = project.Path + "/.studies/empty";
    fs::create_directories(empty);
    struct Case {
        const char* What;
        std::string Dir;
        bool OtherHolds;
        bool MayWatch;
        bool Read;
        const char* Error; // a part of it
        // Held is whether open.Held reports another owner; the Error column is a part that must
        // appear in the message.
        bool Held;
    } const cases[] = {
        {"free", made.Dir, false, false, true, "", false},
        {"held, owner", made.Dir, true, false, false, "is held by", true},
        {"held, watcher", made.Dir, true, true, true, "", true},
        {"no study file", empty, false, true, false, "study.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Both locks are declared inside the loop; the watcher case acquires the same study again,
        // so it depends on the locks of the previous case being given up as they go out of scope.
        TStudyLock other;
        if (c.OtherHolds) {
            ASSERT_EQ(other.Acquire(c.Dir), "");
        }
        TStudyLock lock;
        // Without MayWatch a held study is not read at all; with it the study is read but no lock
        // is taken, and open.Held says who holds it.
        const TStudyOpen open = OpenStudyLocked(c.Dir, lock, c.MayWatch);
        EXPECT_EQ(bool(open.Study), c.Read);
        if (c.Read) {
            EXPECT_EQ(*open.Study, made.Study);
        }
        EXPECT_NE(open.Error.find(c.Error), std::string::npos) << open.Error;
        EXPECT_EQ(open.Error.empty(), c.Read);
        EXPECT_EQ(!open.Held.empty(), c.Held) << open.Held;
        // This caller ends up holding the lock only when the study was read and nobody else held
        // it.
        EXPECT_EQ(lock.Held(), c.Read && !c.Held);
    }
}

TEST(StudyStates, PointsTakeTheirStatesFromTheirRunStateFiles) {
    TScratchDir project;
    const std::string host = TProjectLock::HostName();
    TRunStateRecord running = RunningRecord();
    // Each ended record copies the running one and changes only its state, model time and detail,
    // using the comma operator to set all three.
    const auto ended = [&](TRunStateKind kind, double us, const char* detail) {
        TRunStateRecord r = running;
        r.State = kind, r.ModelTimeUs = us, r.Detail = detail;
        return r;
    };
    // The gone record names a reaped process on this host, so the update can tell that its run
    // ended without a record.
    TRunStateRecord gone = running;
    gone.Pid = GonePid();
    struct Case {
        const char* What;
        std::optional<TRunStateRecord> Record; // written into the point's directory
        bool DirThere;
        EPointState Before;
        const char* BeforeReason;
        EPointState After;
        std::string Reason; // the whole reason after the update
    };
    const Case cases[] = {
        {"finished", ended(TRunStateKind::Finished, 40, ""), true, EPointState::Running, "",
         EPointState::Finished, ""},
        {"stopped", ended(TRunStateKind::Stopped, 18.5, ""), true, EPointState::Running, "",
         EPointState::Stopped, "stopped at model time 18.5 us"},
        {"not finite", ended(TRunStateKind::NotFinite, 7.25, ""), true, EPointState::Running, "",
         EPointState::BrokenOff,
         "broke off at model time 7.25 us: the solution stopped being finite"},
        {"write failed",
         ended(TRunStateKind::WriteFailed, 3, "301_ElectricParams.dat: No space left on device"),
         true, EPointState::Running, "", EPointState::Failed,
         "broke off at model time 3 us: a result file could not be written: "
         "301_ElectricParams.dat: No space left on device"},
        {"refused", ended(TRunStateKind::Refused, 0, "model refused by the engine's set-up: x"),
         true, EPointState::Running, "", EPointState::Refused,
         "model refused by the engine's set-up: x"},
        {"running", running, true, EPointState::Waiting, "", EPointState::Running, ""},
        {"running but gone", gone, true, EPointState::Running, "", EPointState::Lost,
         ("the run ended without a record: process " + std::to_string(gone.Pid) + " on " + host +
          " is gone")},
        // The owner saw the signal; the file cannot tell it.
        {"lost, with the owner's reason", gone, true, EPointState::Lost, "killed by signal 9",
         EPointState::Lost, "killed by signal 9"},
        {"directory missing", std::nullopt, false, EPointState::Finished, "", EPointState::Missing,
         "the calculation directory was renamed or deleted"},
        {"no run-state yet", std::nullopt, true, EPointState::Running, "", EPointState::Running,
         ""},
    };
    const int n = int(std::size(cases));
    // n + 1 values give one spare point at index n, which gets no directory.
    TStudy study = NewStudy("s", "m.cfg", 0, {{"gen.U", Values(n + 1)}});
    for (int i = 0; i < n; ++i) {
        TStudyPoint& p = study.Points[i];
        p.CalcDir = "calc " + std::to_string(i);
        p.State = cases[i].Before;
        p.Reason = cases[i].BeforeReason;
        if (cases[i].DirThere) fs::create_directories(project.Path + "/" + p.CalcDir);
        if (cases[i].Record) {
            ASSERT_TRUE(WriteRunState(project.Path + "/" + p.CalcDir, *cases[i].Record));
        }
    }
    study.Points[n].State = EPointState::Waiting; // no directory yet: nothing to look at
    const TStudy before = study;
    // Each point's directory is looked up under the project path, and a record of this host is
    // judged by whether its process is still alive.
    UpdateStates(study, project.Path, host);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].What);
        EXPECT_EQ(PointStateWord(study.Points[i].State),
                  std::string(PointStateWord(cases[i].After)));
        EXPECT_EQ(study.Points[i].Reason, cases[i].Reason);
        // The update changes states and reasons only; each CalcDir stays as it was.
        EXPECT_EQ(study.Points[i].CalcDir, before.Points[i].CalcDir);
    }
    EXPECT_EQ(study.Points[n], before.Points[n]);

    // On a resume the last owner is gone: a point of this machine that it marked running and
    // that left no record is lost; a cluster's point may still wait in the cluster's queue.
    const int noRecord = n - 1;
    TStudy resumed = study;
    // On a resume, a running point of this machine whose directory holds no record becomes Lost.
    UpdateStates(resumed, project.Path, host, EUpdateFor::Resume);
    EXPECT_EQ(resumed.Points[noRecord].State, EPointState::Lost);
    EXPECT_EQ(resumed.Points[noRecord].Reason,
              "the run left no record in its calculation directory");
    // That point is put back and the whole study compared, so no other point was touched by the
    // resume.
    resumed.Points[noRecord] = study.Points[noRecord];
    EXPECT_EQ(resumed, study) << "the other points stand as before";
    TStudy cluster = study;
    // Given a cluster JobId the same point is left Running, since it may still be waiting in the
    // cluster's queue.
    cluster.Points[noRecord].JobId = "4711_9";
    const TStudy submitted = cluster;
    UpdateStates(cluster, project.Path, host, EUpdateFor::Resume);
    EXPECT_EQ(cluster, submitted);
}

TEST(StudyStates, AResumeKeepsFinishedPointsAndRunsTheInterruptedOnesInNewDirectories) {
    struct Case {
        EPointState State;
        EResumeAction Action;
    };
    const Case cases[] = {
        {EPointState::Waiting, EResumeAction::Run},
        {EPointState::Running, EResumeAction::Keep},
        {EPointState::Finished, EResumeAction::Keep},
        {EPointState::Stopped, EResumeAction::RunAgain},
        {EPointState::BrokenOff, EResumeAction::Keep},
        {EPointState::Failed, EResumeAction::RunAgain},
        {EPointState::Refused, EResumeAction::Check},
        {EPointState::Lost, EResumeAction::RunAgain},
        {EPointState::Missing, EResumeAction::Keep},
    };
    TStudy study = NewStudy("s", "m.cfg", 0, {{"gen.U", Values(int(std::size(cases)))}});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ResumeAction(cases[i].State), cases[i].Action) << PointStateWord(cases[i].State);
        TStudyPoint& p = study.Points[i];
        p.State = cases[i].State;
        p.CalcDir = "calc" + std::to_string(i);
        p.Reason = "why";
        p.JobId = "77";
    }
    // Point 0 is Waiting with a CalcDir made at submission; being just Run, not RunAgain, it keeps
    // that directory.
    study.Points[0].CalcDir = "made at submission";
    const TStudy before = study;
    // Run lists the Run and RunAgain points in index order, 0, 3, 5, 7, and Check lists the
    // Refused point 6; only the RunAgain points are reset.
    const TResumePlan plan = PlanResume(study);
    EXPECT_EQ(plan.Run, (std::vector<int>{0, 3, 5, 7}));
    EXPECT_EQ(plan.Check, (std::vector<int>{6}));
    for (const int again : {3, 5, 7}) {
        const TStudyPoint& p = study.Points[again];
        EXPECT_EQ(p.State, EPointState::Waiting) << again;
        // Each point run again goes back to Waiting with its CalcDir, Reason and JobId cleared, so
        // it gets a new directory and job.
        EXPECT_TRUE(p.CalcDir.empty() && p.Reason.empty() && p.JobId.empty()) << again;
    }
    for (const int kept : {0, 1, 2, 4, 6, 8})
        EXPECT_EQ(study.Points[kept], before.Points[kept]) << kept;
}

TEST(StudyStates, EveryPointIsCheckedBeforeAStartAndTheRefusedOnesSayWhy) {
    Model::TBurstModel model;
    model.Params = Model::DefaultDialogModel();
    model.EngineChoice = 2;
    std::strcpy(model.LibName, "fake_engine");
    const Model::TModelParams base = model.Params;
    // Two gen.U values times three gen.C values make six points with gen.C varying fastest: point
    // 1 is U 1e4 with C -1e-6 and point 4 is U 2e4 with C -1e-6, the two that come back refused.
    TStudy study =
        NewStudy("s", "m.cfg", 0, {{"gen.U", {1e4, 2e4}}, {"gen.C", {3e-4, -1e-6, 2e-4}}});
    // The text shows the refused parameter's name and value and the Gen.C of the set it is given;
    // "of -1e-06" shows that set is the point's own, not the base.
    const auto words = [](const TLaunchRefusal& r, const Model::TModelParams& params) {
        return r.Param.Param ? r.Param.Param->FullName() + " " + RoundTripText(r.Param.Value) +
                                   " of " + RoundTripText(params.Gen.C)
                             : r.Reason.substr(0, 10);
    };
    // Point 3 (U 2e4, C 3e-4) was refused before and now passes.
    study.Points[3].State = EPointState::Refused; // refused before; passes now
    study.Points[3].Reason = "the engine library was missing";
    // The indices go in reversed, yet the refusals come back in ascending order, 1 before 4.
    const std::vector<int> all = {5, 4, 3, 2, 1, 0};
    const std::vector<TPointRefusal> refused = CheckPoints(model, study, all, words);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].Index, 1);
    EXPECT_EQ(refused[0].Changes, "gen.U=10000 gen.C=-1e-06");
    ASSERT_EQ(refused[0].Refusals.size(), 1u);
    EXPECT_EQ(refused[0].Refusals[0].Kind, ELaunchRefusal::ParamRefused);
    EXPECT_EQ(refused[0].Reason, "gen.C -1e-06 of -1e-06");
    EXPECT_EQ(refused[1].Index, 4);
    // Each point's values are applied to the model while it is checked, and the base set is
    // restored afterwards.
    EXPECT_EQ(std::memcmp(&model.Params, &base, sizeof base), 0) << "the base set is back";

    // Refused points take the state Refused with the check's reason; a point refused before that
    // now passes goes back to Waiting with its reason cleared.
    ApplyCheck(study, all, refused);
    EXPECT_EQ(study.Points[1].State, EPointState::Refused);
    EXPECT_EQ(study.Points[1].Reason, "gen.C -1e-06 of -1e-06");
    EXPECT_EQ(study.Points[3].State, EPointState::Waiting);
    EXPECT_EQ(study.Points[3].Reason, "");

    // Without the engine every point is refused, with the loader's reason.
    std::strcpy(model.LibName, "no_such_engine");
    // With a library name that cannot be loaded, every checked point is refused, with
    // EngineMissing.
    const auto none = CheckPoints(model, study, {0, 2}, words);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[1].Refusals.front().Kind, ELaunchRefusal::EngineMissing);
}

// A point of a sound-speed study as the model dialog sets it: the cfg made from its parameter set
// holds the medium's CoefA equal to the speed.
TEST(StudyStates, APointOfASoundSpeedStudySetsTheMediumsCoefficientToo) {
    // The third field names a linked parameter that each point sets to the same value as
    // mat.SSpeed.
    const TStudy study = NewStudy("s", "m.cfg", 0, {{"mat.SSpeed", {1800, 4100}, "mat.CoefA"}});
    const Model::TModelParams base = Model::DefaultDialogModel();
    for (const TStudyPoint& point : study.Points) {
        const Model::TModelParams params = PointParams(base, point);
        EXPECT_EQ(params.Mat.SSpeed, point.Values[0]);
        EXPECT_EQ(params.Mat.CoefA, params.Mat.SSpeed);
        // Only the medium's CoefA follows the speed; the TrMat coefficient keeps its base value.
        EXPECT_EQ(params.TrMat.CoefA, base.TrMat.CoefA);
    }
}
