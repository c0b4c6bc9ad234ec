// The model as a desktop program's main window uses it: every callback only posts into the owner's
// queue, which the owner drains when it is back in its loop, so nothing a worker does may wait
// for the owner. Also the run's own copy of its inputs and the one end notification per start.
#include "model/calc/BurstModel.h"
#include "model/calc/Progress.h"
#include "model/calc/StartChecks.h"
#include "tests/calc/FakeEngineControl.h"
#include "tests/calc/TestDirs.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

using namespace Model;

namespace {

// The owner thread's event queue: workers post closures; the owner runs them in its loop.
class TPostQueue {
public:
    void Post(std::function<void()> f) {
        std::lock_guard lock(Mutex);
        Items.push_back(std::move(f));
    }
    void Drain() {
        std::vector<std::function<void()>> taken;
        {
            std::lock_guard lock(Mutex);
            taken.swap(Items);
        }
        for (auto& f : taken)
            f();
    }

private:
    std::mutex Mutex;
    std::vector<std::function<void()>> Items;
};

// A main window in miniature. Its state changes only when it drains its queue.
struct TGuiOwner : TProgressSink {
    explicit TGuiOwner(const char* libName) {
        Model->EngineChoice = 2;
        std::strcpy(Model->LibName, libName);
        EXPECT_TRUE(Model->SetOutDir(Out.Path));
        Model->OnError = [this](const std::string& m) {
            Queue.Post([this, m] { Errors.push_back(m); });
        };
        Model->OnEnd = [this](const TRunEnd& e) {
            Queue.Post([this, e] {
                Ends.push_back(e);
                Order.push_back('E');
            });
        };
    }
    void Post(TProgressMsg msg) override {
        // A gate the test holds shut keeps the poller before its final read.
        if (msg.Msg == WM_CALC_END && EndGate) EndGate->Wait(-1);
        Queue.Post([this, msg] {
            Shown.push_back(msg);
            Order.push_back(msg.Msg == WM_CALC_END ? 'e' : 'm');
        });
    }
    void PostCalcStop() override {
        Queue.Post([this] { ++CalcStops; });
    }
    void Start() {
        ASSERT_TRUE(Model->Start());
        Model->StartProgress(*this, MakeProgressSetup(Model->Params.Grid, Model->Params.Time));
        Model->StartTick([this] { Queue.Post([this] { ++Ticks; }); });
    }
    // The owner is back in its loop with the model gone: everything posted has arrived.
    void DestroyModelAndDrain() {
        Model.reset();
        Queue.Drain();
    }

    TPostQueue Queue;
    TEvent* EndGate = nullptr;
    std::vector<TRunEnd> Ends;
    std::vector<std::string> Errors;
    std::vector<TProgressMsg> Shown;
    std::string Order; // 'm' progress message, 'e' end message, 'E' end of the run
    int CalcStops = 0;
    int Ticks = 0;
    TScratchDir Out;
    // Declared last: destroyed first, while the queue and the sink it posts to still live.
    std::unique_ptr<TBurstModel> Model = std::make_unique<TBurstModel>();
};

} // namespace

TEST(GuiOwner, RequestStopReturnsBeforeThePollersFinalReadAndTheEndArrivesPosted) {
    TFakeEngine fake;
    fake.Set("FAKE_STEPS", 1'000'000);
    fake.Set("FAKE_HOLD_AT_STEP", 500);
    TGuiOwner owner("fake_engine");
    TEvent gate;
    owner.EndGate = &gate;
    owner.Start();
    ASSERT_TRUE(fake.WaitUntil("FAKE_HOLDING", 1));

    owner.Model->RequestStop();
    EXPECT_EQ(fake.Get("FAKE_STOP_CALLS"), 1) << "the engine has the request";
    EXPECT_FALSE(owner.Model->RunSignals().FinalReadTaken()) << "the poller is still held";
    gate.Set();
    owner.Model->WaitForEnd();
    owner.Queue.Drain();

    ASSERT_EQ(owner.Ends.size(), 1u);
    const TRunEnd& end = owner.Ends[0];
    EXPECT_EQ(end.RunNumber, 1u);
    EXPECT_EQ(end.ExitCode, 0);
    EXPECT_EQ(end.InitResult, 1);
    EXPECT_TRUE(end.Stopped);
    EXPECT_EQ(end.RunResult, 250.0f);
    EXPECT_EQ(end.LibName, "fake_engine");
    EXPECT_EQ(end.OutDir, owner.Out.Path + "/");
    EXPECT_TRUE(end.Error.empty());
    EXPECT_TRUE(end.SetupRefusal.empty());
    EXPECT_EQ(fake.Get("FAKE_STEPS_DONE"), 500);
    // The end notification comes after the poller's three end messages.
    ASSERT_GE(owner.Order.size(), 4u);
    EXPECT_EQ(owner.Order.substr(owner.Order.size() - 4), "eeeE");
    EXPECT_EQ(owner.Shown[owner.Shown.size() - 3].LParam, end.CpuTimeMs);
    EXPECT_GE(owner.Ticks, 1);
    EXPECT_TRUE(owner.Errors.empty());
}

// The owner blocks in Stop, WaitForEnd or the destructor while the workers post: none of them
// may wait for the owner's loop. A binding failure costs the poller's 5-s wait for a start.
TEST(GuiOwner, StopWaitForEndAndTheDestructorDoNotWaitForThePostedCallbacks) {
    struct Case {
        const char* name;
        const char* libName;
        int32_t holdAtStep; // -1: no hold, the run is stopped wherever it is
        std::function<void(TBurstModel&)> end;
        bool bound;
    };
    const Case cases[] = {
        {"Stop then WaitForEnd", "fake_engine", 20,
         [](TBurstModel& m) {
             EXPECT_TRUE(m.Stop());
             m.WaitForEnd();
         },
         true},
        {"destructor during the run", "fake_engine", 20, [](TBurstModel&) {}, true},
        {"destructor right after Start", "fake_engine", -1, [](TBurstModel&) {}, true},
        {"library missing, destructor", "no_such_engine", -1, [](TBurstModel&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeEngine fake;
        fake.Set("FAKE_STEPS", 2'000'000'000);
        fake.Set("FAKE_HOLD_AT_STEP", c.holdAtStep);
        TGuiOwner owner(c.libName);
        owner.Start();
        if (c.holdAtStep > 0) {
            ASSERT_TRUE(fake.WaitUntil("FAKE_HOLDING", 1));
        }
        c.end(*owner.Model);
        owner.DestroyModelAndDrain();

        ASSERT_EQ(owner.Ends.size(), 1u) << "one end per start";
        const TRunEnd& end = owner.Ends[0];
        EXPECT_GE(owner.Ticks, 1) << "the final tick";
        if (c.bound) {
            EXPECT_EQ(end.ExitCode, 0);
            EXPECT_TRUE(end.Stopped);
            EXPECT_LT(fake.Get("FAKE_STEPS_DONE"), 2'000'000'000);
            EXPECT_TRUE(owner.Errors.empty());
            EXPECT_EQ(owner.CalcStops, 0);
            EXPECT_EQ(owner.Order.back(), 'E');
        } else {
            const std::string message = "Ошибка загрузки библиотеки: no_such_engine";
            EXPECT_EQ(end.ExitCode, 1);
            EXPECT_EQ(end.Error, message);
            EXPECT_EQ(owner.Errors, std::vector<std::string>{message});
            EXPECT_EQ(owner.CalcStops, 1) << "the poller's wait for a start ran out";
            EXPECT_TRUE(owner.Shown.empty());
        }
    }
}

TEST(RunEnd, OneNotificationPerStartSaysHowTheRunEnded) {
    TFakeEngine fake;
    fake.Set("FAKE_STEPS", 2000);
    TGuiOwner owner("fake_engine");
    const TModelParams good = owner.Model->Params;
    struct Case {
        const char* name;
        int32_t initResult;
        int32_t throwAtStep;
        double stepMat; // m
        int exitCode;
        float runResult; // J
        const char* error;
        const char* setupRefusal;
    };
    const Case cases[] = {
        {"finished", 1, -1, good.Grid.StepMat, 0, 1000.0f, "", ""},
        {"set-up refused, files", 0, -1, good.Grid.StepMat, 0, 0.0f, "",
         "a result file cannot be created in the output directory"},
        {"set-up refused, grid", 0, -1, 0.0, 0, 0.0f, "",
         "a grid step is not a positive finite number"},
        {"engine error", 1, 300, good.Grid.StepMat, 1, 0.0f, "fake engine failure", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        fake.Set("FAKE_INIT_RESULT", c.initResult);
        fake.Set("FAKE_THROW_AT_STEP", c.throwAtStep);
        owner.Model->Params.Grid.StepMat = c.stepMat;
        owner.Start();
        owner.Model->WaitForEnd();
        owner.Queue.Drain();
        ASSERT_EQ(owner.Ends.size(), i + 1);
        const TRunEnd& end = owner.Ends.back();
        EXPECT_EQ(end.RunNumber, i + 1);
        EXPECT_EQ(owner.Model->RunNumber(), i + 1);
        EXPECT_EQ(end.InitResult, c.initResult);
        EXPECT_EQ(end.ExitCode, c.exitCode);
        EXPECT_FALSE(end.Stopped);
        EXPECT_EQ(end.Error, c.error);
        EXPECT_EQ(end.SetupRefusal, c.setupRefusal);
        if (c.exitCode == 0) {
            EXPECT_EQ(end.RunResult, c.runResult);
        }
        // LastEnd is the same record, for owners that wait.
        EXPECT_EQ(owner.Model->LastEnd.RunNumber, end.RunNumber);
        EXPECT_EQ(owner.Model->LastEnd.SetupRefusal, end.SetupRefusal);
    }
    EXPECT_EQ(owner.Errors, std::vector<std::string>{"fake engine failure"});

    // A start refused before any thread is made gets no end notification.
    std::memset(owner.Model->OutDir, 'a', MaxOutDirLength);
    owner.Model->OutDir[MaxOutDirLength] = '/';
    EXPECT_FALSE(owner.Model->Start());
    owner.DestroyModelAndDrain();
    EXPECT_EQ(owner.Ends.size(), std::size(cases));
}

TEST(RunCopy, TheEngineIsSetUpFromTheValuesOfTheStartWhateverTheOwnerChangesMeanwhile) {
    TFakeEngine fake;
    fake.Set("FAKE_HOLD_IN_INIT", 1);
    TGuiOwner owner("fake_engine");
    TBurstModel& model = *owner.Model;
    const TModelParams started = model.Params;
    owner.Start();
    ASSERT_TRUE(fake.WaitUntil("FAKE_HOLDING", 1));

    // The model dialog, a model load, the next calculation's directory, other handlers.
    TModelParams& p = model.Params;
    for (double* first : {&p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density,
                          &p.Time.PrintPeriodTime, &p.Grid.LengthTrMat, &p.Other.ChPress})
        *first += 1;
    TScratchDir other;
    ASSERT_TRUE(model.SetOutDir(other.Path));
    int lateEnds = 0;
    model.OnEnd = [&](const TRunEnd&) { ++lateEnds; };

    fake.Set("FAKE_RELEASE", 1);
    model.WaitForEnd();
    owner.Queue.Drain();

    const double expected[7] = {
        started.Gen.C,        started.Mat.Density,          started.TrMat.Density,
        started.Wire.Density, started.Time.PrintPeriodTime, started.Grid.LengthTrMat,
        started.Other.ChPress};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(fake.FirstFields()[i], expected[i]) << "group " << i;
    EXPECT_EQ(model.RunParams().Gen.C, started.Gen.C);
    EXPECT_EQ(model.Params.Gen.C, started.Gen.C + 1) << "the current set keeps the change";
    EXPECT_EQ(std::string(fake.Dir()), owner.Out.Path + "/" + std::string(21, ' '));
    ASSERT_EQ(owner.Ends.size(), 1u) << "the handler of the start";
    EXPECT_EQ(owner.Ends[0].OutDir, owner.Out.Path + "/");
    EXPECT_EQ(lateEnds, 0);
}
