// The calculation thread with its two watchers, through the fake engine (whose step loop the
// test controls) and, when this build has it, through the real engine library.
#include "model/calc/BurstModel.h"
#include "model/calc/Dll.h"
#include "model/calc/Progress.h"
#include "tests/calc/FakeEngineControl.h"
#include "tests/calc/RecordingSink.h"
#include "tests/calc/TestDirs.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

using namespace Model;

namespace {

// A model set up to run the named library from the tests' folder into a scratch directory.
struct TModelRig {
    // Engine choice 2 makes the model load LibName as written. The binding-failure test shows that
    // choice 0 replaces LibName with a fixed name and choice 7 keeps the given one.
    explicit TModelRig(const char* libName, int32_t engineChoice = 2) {
        Model.EngineChoice = engineChoice;
        // libName must fit Model.LibName together with its terminator, because strcpy does not
        // check the length.
        std::strcpy(Model.LibName, libName);
        EXPECT_TRUE(Model.SetOutDir(Out.Path));
        // Errors is written only under ErrorMutex, and TakenErrors copies it under the same lock,
        // so a test can read it while the model may still report.
        Model.OnError = [this](const std::string& m) {
            std::lock_guard lock(ErrorMutex);
            Errors.push_back(m);
        };
    }
    // Start must succeed before the poller and the tick are attached. A failed ASSERT returns from
    // this helper only, so the test goes on without watchers.
    void StartWithWatchers() {
        ASSERT_TRUE(Model.Start());
        Model.StartProgress(Sink, MakeProgressSetup(Model.Params.Grid, Model.Params.Time));
        Model.StartTick([this] { ++Ticks; });
    }
    std::vector<std::string> TakenErrors() {
        std::lock_guard lock(ErrorMutex);
        return Errors;
    }
    // The state every run leaves behind, however it ended.
    void ExpectIdle() {
        // Whatever ended the run, WaitForEnd must leave all four engine variables unbound, the run
        // not started and no calculation thread id.
        const TRunSignals& run = Model.RunSignals();
        EXPECT_FALSE(Model.IsRunning());
        const TEngineVars vars = run.Vars();
        EXPECT_EQ(vars.Time, nullptr);
        EXPECT_EQ(vars.Nodes, nullptr);
        EXPECT_EQ(vars.Hundreds, nullptr);
        EXPECT_EQ(vars.Energy, nullptr);
        EXPECT_FALSE(run.IsStarted());
        EXPECT_EQ(Model.CalcThreadTid(), 0);
        // The tick watcher fires at least once, even for a run whose library never bound.
        EXPECT_GE(Ticks.load(), 1) << "the final tick";
    }
    // The poller's last three messages: CPU time, final model time, final energy.
    void ExpectFinalMessages(int64_t modelTime, int64_t wch) {
        // With FAKE_STEPS 2000, the last published VAR is (2000-1)/10 = 199 and the energy is
        // 0.5*2000 = 1000, so the callers pass 1999 / 10 and 1000.
        const auto msgs = Sink.Taken();
        ASSERT_GE(msgs.size(), 3u);
        // The ASSERT above guarantees three messages, so end[0..2] are the last three, in selector
        // order.
        const TProgressMsg* end = &msgs[msgs.size() - 3];
        const int64_t selectors[3] = {CalcEndCpuTime, CalcEndModelTime, CalcEndWch};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(end[i].Msg, WM_CALC_END);
            EXPECT_EQ(end[i].WParam, selectors[i]);
        }
        EXPECT_EQ(end[0].LParam, Model.CpuTimeMs());
        EXPECT_EQ(end[1].LParam, modelTime);
        EXPECT_EQ(end[2].LParam, wch);
        // Every message before the final three is checked, so an end message sent early fails the
        // test.
        for (std::size_t i = 0; i + 3 < msgs.size(); ++i)
            EXPECT_NE(msgs[i].Msg, WM_CALC_END) << "end message before the end at " << i;
        // PostCalcStop comes only when the poller gives up waiting for a start, so a run that
        // bound must leave the count at 0.
        EXPECT_EQ(Sink.StopCount(), 0);
    }

    TScratchDir Out;
    TBurstModel Model;
    TRecordingSink Sink;
    std::atomic<int> Ticks{0};
    std::mutex ErrorMutex;
    std::vector<std::string> Errors;
};

} // namespace

// The fake engine's call counters are never reset between the two runs, so after run n they equal
// n. The sink is cleared each time, so the final-message check sees only that run's messages.
TEST(CountThread, RunsTheEngineAndLeavesNothingBound) {
    TFakeEngine fake;
    fake.Set("FAKE_STEPS", 2000);
    TModelRig rig("fake_engine");
    // Two runs on one model: the second must not see the first one's events.
    for (int run = 1; run <= 2; ++run) {
        rig.Sink.Clear();
        rig.StartWithWatchers();
        rig.Model.WaitForEnd();
        SCOPED_TRACE(run);
        EXPECT_EQ(fake.Get("FAKE_INIT_CALLS"), run);
        EXPECT_EQ(fake.Get("FAKE_RUN_CALLS"), run);
        EXPECT_EQ(fake.Get("FAKE_STEPS_DONE"), 2000);
        EXPECT_EQ(rig.Model.LastEnd.InitResult, 1);
        EXPECT_EQ(rig.Model.LastEnd.ExitCode, 0);
        EXPECT_TRUE(rig.Model.LastEnd.Error.empty());
        EXPECT_EQ(rig.Model.RunResult(), 1000.0f);
        // CPU time is kernel plus user time, so it can never be below the user time.
        EXPECT_GE(rig.Model.CpuTimeMs(), rig.Model.UserTimeMs());
        EXPECT_TRUE(rig.TakenErrors().empty());
        rig.ExpectIdle();
        rig.ExpectFinalMessages(1999 / 10, 1000);
    }
    // The groups in the engine's order (time before grid), pointing at the model's own values.
    const TModelParams& p = rig.Model.Params;
    // FAKE_FIRST_FIELDS[i] holds groups[i][0] as the set-up received it. Equality with the model's
    // fields proves that each pointer reached the set-up in this order, with time before grid.
    const double expected[7] = {p.Gen.C,        p.Mat.Density,          p.TrMat.Density,
                                p.Wire.Density, p.Time.PrintPeriodTime, p.Grid.LengthTrMat,
                                p.Other.ChPress};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(fake.FirstFields()[i], expected[i]) << "group " << i;
    // The engine receives the directory with its trailing slash and then 21 spaces; FAKE_DIR keeps
    // at most 299 characters of it.
    EXPECT_EQ(std::string(fake.Dir()), rig.Out.Path + "/" + std::string(21, ' '));
}

// With the set-up returning 0, the run is never called, yet the exit code stays 0 and the final
// model time and energy are expected to be 0.
TEST(CountThread, ASetUpThatRefusesSkipsTheRunButEndsNormally) {
    TFakeEngine fake;
    fake.Set("FAKE_INIT_RESULT", 0);
    TModelRig rig("fake_engine");
    rig.StartWithWatchers();
    rig.Model.WaitForEnd();
    EXPECT_EQ(fake.Get("FAKE_INIT_CALLS"), 1);
    EXPECT_EQ(fake.Get("FAKE_RUN_CALLS"), 0);
    EXPECT_EQ(rig.Model.LastEnd.InitResult, 0);
    EXPECT_EQ(rig.Model.LastEnd.ExitCode, 0);
    rig.ExpectIdle();
    rig.ExpectFinalMessages(0, 0);
}

// The run waits after publishing step 500. The stop flag also ends that wait, and the next step
// breaks before publishing, so the counts are 500 steps, energy 0.5*500 = 250 and model time
// 499/10 = 49.
TEST(CountThread, StopDuringTheRunEndsItAtTheNextStep) {
    TFakeEngine fake;
    fake.Set("FAKE_STEPS", 1'000'000);
    fake.Set("FAKE_HOLD_AT_STEP", 500);
    TModelRig rig("fake_engine");
    rig.StartWithWatchers();
    ASSERT_TRUE(fake.WaitUntil("FAKE_HOLDING", 1));
    EXPECT_TRUE(rig.Model.IsRunning());
    EXPECT_TRUE(rig.Model.Stop()) << "the poller took the final values";
    rig.Model.WaitForEnd();
    EXPECT_EQ(fake.Get("FAKE_STOP_CALLS"), 1);
    EXPECT_EQ(fake.Get("FAKE_STEPS_DONE"), 500);
    EXPECT_EQ(rig.Model.RunResult(), 250.0f);
    rig.ExpectIdle();
    rig.ExpectFinalMessages(499 / 10, 250);
}

TEST(CountThread, StopRightAfterStartIsHonouredWhereverTheThreadIs) {
    // The request may come before the engine is bound, during its set-up or in the run; in
    // every case the run ends long before its length (seconds of steps).
    TFakeEngine fake;
    // Two billion steps still fit in int32_t (up to 2147483647) and would take seconds, so
    // finishing below that count shows the stop took effect.
    const int32_t steps = 2'000'000'000;
    fake.Set("FAKE_STEPS", steps);
    TModelRig rig("fake_engine");
    rig.StartWithWatchers();
    EXPECT_TRUE(rig.Model.Stop());
    rig.Model.WaitForEnd();
    // The run is still called, so the engine closes its files.
    EXPECT_EQ(fake.Get("FAKE_RUN_CALLS"), 1);
    EXPECT_LT(fake.Get("FAKE_STEPS_DONE"), steps);
    rig.ExpectIdle();
}

// The set-up's hold waits only for FAKE_RELEASE, and its last act clears the stop flag. Zero steps
// done therefore shows that a stop made during the set-up still reached the run.
TEST(CountThread, AStopDuringTheSetUpIsNotClearedByIt) {
    TFakeEngine fake;
    fake.Set("FAKE_STEPS", 1'000'000);
    fake.Set("FAKE_HOLD_IN_INIT", 1);
    TModelRig rig("fake_engine");
    rig.StartWithWatchers();
    ASSERT_TRUE(fake.WaitUntil("FAKE_HOLDING", 1));
    // The set-up ends only after the engine has had the stop request, and then clears it.
    std::thread release([&] {
        fake.WaitUntil("FAKE_STOP_CALLS", 1);
        fake.Set("FAKE_RELEASE", 1);
    });
    EXPECT_TRUE(rig.Model.Stop());
    release.join();
    rig.Model.WaitForEnd();
    EXPECT_EQ(fake.Get("FAKE_STEPS_DONE"), 0);
    rig.ExpectIdle();
}

// An exception at step 300 gives exit code 1 and the exception text as the error. The final values
// still come from step 300: model time 299/10 = 29 and energy 0.5*300 = 150.
TEST(CountThread, AnErrorInTheRunLetsThePollerFinishBeforeTheLibraryGoes) {
    TFakeEngine fake;
    fake.Set("FAKE_THROW_AT_STEP", 300);
    TModelRig rig("fake_engine");
    rig.StartWithWatchers();
    rig.Model.WaitForEnd();
    EXPECT_EQ(rig.Model.LastEnd.ExitCode, 1);
    EXPECT_EQ(rig.Model.LastEnd.Error, "fake engine failure");
    EXPECT_EQ(rig.TakenErrors(), std::vector<std::string>{"fake engine failure"});
    // The poller saw Running drop and read the final values while they were still bound.
    EXPECT_TRUE(rig.Model.RunSignals().FinalReadTaken());
    rig.ExpectIdle();
    rig.ExpectFinalMessages(299 / 10, 150);
}

// The model goes out of scope while the run is held at step 20. Its destructor must call the
// engine's stop once and wait for the threads, so exactly 20 steps are done and the last message
// is the energy end message.
TEST(CountThread, DestroyingTheModelStopsTheRunAndWaitsForItsThreads) {
    TFakeEngine fake;
    fake.Set("FAKE_STEPS", 1'000'000);
    fake.Set("FAKE_HOLD_AT_STEP", 20);
    // The sink is declared before the inner scope, so the model's poller never posts into a
    // destroyed sink.
    TRecordingSink sink; // outlives the model, as the owner's sink must
    std::atomic<int> ticks{0};
    TScratchDir out;
    {
        TBurstModel model;
        model.EngineChoice = 2;
        std::strcpy(model.LibName, "fake_engine");
        ASSERT_TRUE(model.SetOutDir(out.Path));
        ASSERT_TRUE(model.Start());
        model.StartProgress(sink, MakeProgressSetup(model.Params.Grid, model.Params.Time));
        model.StartTick([&] { ++ticks; });
        ASSERT_TRUE(fake.WaitUntil("FAKE_HOLDING", 1));
    }
    EXPECT_EQ(fake.Get("FAKE_STOP_CALLS"), 1);
    EXPECT_EQ(fake.Get("FAKE_STEPS_DONE"), 20);
    EXPECT_GE(ticks.load(), 1);
    const auto msgs = sink.Taken();
    ASSERT_GE(msgs.size(), 3u);
    EXPECT_EQ(msgs.back().WParam, CalcEndWch);
}

// The test raises the nice value only. If the process already runs above nice 5, index 4 could not
// be applied without privilege, so the test is skipped.
TEST(CountThread, PriorityChangesReachTheRunningThread) {
    const int baseNice = getpriority(PRIO_PROCESS, 0);
    if (baseNice > 5) GTEST_SKIP() << "the tests already run at nice " << baseNice;
    TFakeEngine fake;
    fake.Set("FAKE_HOLD_AT_STEP", 10);
    TModelRig rig("fake_engine");
    rig.Model.PriorityIndex = 4;
    rig.StartWithWatchers();
    ASSERT_TRUE(fake.WaitUntil("FAKE_HOLDING", 1));
    const pid_t tid = rig.Model.CalcThreadTid();
    ASSERT_NE(tid, 0);
    // getpriority with a thread id reads that thread's own nice value. Index 4 maps to nice 5.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), 5) << "applied before the run";
    // Lowering needs no privilege; an index outside 0..5 leaves the thread as it is.
    struct Step {
        int32_t index;
        int nice;
    };
    // Index 5 lowers the thread to nice 10. Index 7 is out of range, so the thread stays at 10,
    // although PriorityIndex still records 7.
    for (const Step s : {Step{5, 10}, Step{7, 10}}) {
        rig.Model.SetPriority(s.index);
        EXPECT_EQ(rig.Model.PriorityIndex, s.index);
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), s.nice) << s.index;
    }
    fake.Set("FAKE_RELEASE", 1);
    rig.Model.WaitForEnd();
    rig.ExpectIdle();
}

// The three failures run side by side: each costs the watchers' 5-s wait for a start.
TEST(CountThread, ABindingFailureIsReportedAndThePollerStopsAfterItsWait) {
    // This handle keeps the library without VAR3 open, so its counters can be read afterwards. An
    // INIT_CALLS of 0 shows that binding stopped before any call.
    TFakeEngine withoutVar3("fake_engine_novar3");
    TScratchDir noLibraries;
    struct Case {
        const char* libName;
        int32_t engineChoice;
        const char* message;
    };
    const Case cases[] = {
        {"", 0, "Ошибка загрузки библиотеки: Kelvaro_alt"},
        {"Kelvaro.dll", 7, "Ошибка загрузки библиотеки: Kelvaro.dll"},
        {"fake_engine_novar3", 2, "Ошибка получения адреса переменной: VAR3"},
    };
    std::vector<std::unique_ptr<TModelRig>> rigs;
    for (const Case& c : cases) {
        rigs.push_back(std::make_unique<TModelRig>(c.libName, c.engineChoice));
        rigs.back()->Model.LibDir = noLibraries.Path;
        // Choice 2 searches normally and finds the library without VAR3 beside the program. The
        // other two cases look in an empty directory first, then fail in the loader's own search.
        if (c.engineChoice == 2) rigs.back()->Model.LibDir.clear();
        rigs.back()->StartWithWatchers();
    }
    for (std::size_t i = 0; i < rigs.size(); ++i) {
        TModelRig& rig = *rigs[i];
        rig.Model.WaitForEnd();
        SCOPED_TRACE(cases[i].message);
        EXPECT_EQ(rig.TakenErrors(), std::vector<std::string>{cases[i].message});
        EXPECT_EQ(rig.Model.LastEnd.Error, cases[i].message);
        EXPECT_EQ(rig.Model.LastEnd.ExitCode, 1);
        EXPECT_STREQ(rig.Model.LibName,
                     cases[i].engineChoice == 0 ? "Kelvaro_alt" : cases[i].libName);
        // When binding fails, the poller never sees a start. It sends nothing, posts one stop
        // after its wait, and the tick fires exactly once.
        EXPECT_EQ(rig.Sink.StopCount(), 1);
        EXPECT_TRUE(rig.Sink.Taken().empty());
        EXPECT_EQ(rig.Ticks.load(), 1);
        rig.ExpectIdle();
    }
    EXPECT_EQ(withoutVar3.Get("FAKE_INIT_CALLS"), 0) << "nothing is called in it";
}

// Choice 1 with an empty name must set LibName itself. EndTime 2e-6 s is 2 microseconds, so the
// final model time, counted in microseconds as the fake's step/10 is, must lie between 0 and 2.
TEST(CountThread, RunsTheRealEngine) {
    const std::string engine = std::string(KELVARO_BIN_DIR) + "/Kelvaro_eng.so";
    if (!std::filesystem::exists(engine)) GTEST_SKIP() << engine << " is not built";
    TModelRig rig("", 1);
    rig.Model.LibDir = KELVARO_BIN_DIR;
    rig.Model.Params = DefaultDialogModel();
    rig.Model.Params.Time.EndTime = 2e-6;
    rig.StartWithWatchers();
    rig.Model.WaitForEnd();
    EXPECT_STREQ(rig.Model.LibName, "Kelvaro_eng");
    EXPECT_TRUE(rig.TakenErrors().empty());
    EXPECT_EQ(rig.Model.LastEnd.InitResult, 1);
    EXPECT_EQ(rig.Model.LastEnd.ExitCode, 0);
    EXPECT_GT(rig.Model.RunResult(), 0.0f);
    rig.ExpectIdle();
    const auto msgs = rig.Sink.Taken();
    ASSERT_GE(msgs.size(), 3u);
    // The second-to-last message is the model-time end message.
    const int64_t finalTime = msgs[msgs.size() - 2].LParam;
    EXPECT_GE(finalTime, 0);
    EXPECT_LE(finalTime, 2);
    // The energy end message carries RunResult truncated to an integer.
    rig.ExpectFinalMessages(finalTime, static_cast<int64_t>(rig.Model.RunResult()));
    EXPECT_FALSE(std::filesystem::is_empty(rig.Out.Path)) << "the result files";
}
