// The poller driven by hand: the bindings point at variables of the test, which plays the
// calculation thread's part of the protocol.
#include "model/calc/Progress.h"
#include "model/calc/RunSignals.h"
#include "tests/calc/RecordingSink.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace Model;

namespace {

template <class T> void Publish(T& var, T value) {
    std::atomic_ref<T>(var).store(value, std::memory_order_relaxed);
}

bool HasCell(const std::vector<TProgressMsg>& msgs, int64_t cell) {
    const TProgressMsg* m = LastOf(msgs, WM_CALC_CELL);
    return m && m->LParam == cell;
}

} // namespace

TEST(ProgressThread, PostsChangesSwitchesTheCellTextOnceAndEndsWithTheFinalValues) {
    TRunSignals run;
    alignas(4) int32_t timeVar = 0, cellVar = 0, iterVar = 0;
    alignas(4) float wchVar = 0;
    run.Begin({&timeVar, &wchVar, &cellVar, &iterVar});

    // 300 cells of medium, switch after cell 290, 12800 cells in all.
    const TProgressSetup setup =
        MakeProgressSetup({12010, 500000, 4e-5, 4e-5}, {1e-7, 3.05e-5, 1e-5, 5e-6});
    TRecordingSink sink;
    run.AttachPoller();
    std::thread poller([&] { ProgressThread(run, setup, sink); });

    Publish(cellVar, 150);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return HasCell(m, 150); }));
    {
        const TProgressMsg cell = *LastOf(sink.Taken(), WM_CALC_CELL);
        EXPECT_EQ(cell.WParam, 0);
        EXPECT_EQ(cell.CellText, "Ячейка 150 из 290 передающая среда ");
        EXPECT_EQ(cell.DistText, "Расстояние 6.0 мм из 12.0 мм");
    }
    // Beyond 290, but the previous cell shown (150) was not: no switch yet.
    Publish(cellVar, 295);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return HasCell(m, 295); }));
    EXPECT_EQ(LastOf(sink.Taken(), WM_CALC_CELLMAX), nullptr);

    // The previous cell (295) is beyond 290: the switch. This change's texts were composed
    // before it and still count the medium alone.
    Publish(cellVar, 300);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return HasCell(m, 300); }));
    {
        const auto msgs = sink.Taken();
        const TProgressMsg* max = LastOf(msgs, WM_CALC_CELLMAX);
        ASSERT_NE(max, nullptr);
        EXPECT_EQ(max->WParam, 0);
        EXPECT_EQ(max->LParam, 12800);
        EXPECT_LT(max - msgs.data(), LastOf(msgs, WM_CALC_CELL) - msgs.data());
        const TProgressMsg& cell = *LastOf(msgs, WM_CALC_CELL);
        EXPECT_EQ(cell.WParam, 300);
        EXPECT_EQ(cell.CellText, "Ячейка 300 из 290 передающая среда ");
        EXPECT_EQ(cell.CellTotalText, "12800 передающая среда + материал");
    }
    Publish(cellVar, 310);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return HasCell(m, 310); }));
    {
        const TProgressMsg cell = *LastOf(sink.Taken(), WM_CALC_CELL);
        EXPECT_EQ(cell.WParam, 300);
        EXPECT_EQ(cell.CellText, "Ячейка 310 из 12800 передающая среда + материал ");
        EXPECT_EQ(cell.DistText, "Расстояние 12.4 мм из 512.0 мм");
    }
    // Cells beyond the whole domain's count do not switch again.
    Publish(cellVar, 13000);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return HasCell(m, 13000); }));
    Publish(cellVar, 13001);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return HasCell(m, 13001); }));

    Publish(wchVar, 12.9f);
    Publish(timeVar, 7);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return LastOf(m, WM_CALC_TIME) != nullptr; }));
    Publish(iterVar, 3);
    ASSERT_TRUE(sink.WaitFor([](auto& m) { return LastOf(m, WM_CALC_ITER) != nullptr; }));

    // The end: CPU time above 32 bits goes as its low 32 bits.
    run.SetCpuTimeMs((int64_t{1} << 32) + 5);
    Publish(wchVar, 20.75f);
    run.End(); // returns after the poller's final read
    ASSERT_TRUE(run.FinalReadTaken());
    poller.join();
    EXPECT_FALSE(run.IsPollerAttached());
    EXPECT_EQ(sink.StopCount(), 0);

    const auto msgs = sink.Taken();
    int cellMaxCount = 0;
    for (const auto& m : msgs)
        cellMaxCount += m.Msg == WM_CALC_CELLMAX;
    EXPECT_EQ(cellMaxCount, 1);
    const TProgressMsg& time = *LastOf(msgs, WM_CALC_TIME);
    EXPECT_EQ(time.WParam, 12);
    EXPECT_EQ(time.LParam, 7);
    EXPECT_EQ(LastOf(msgs, WM_CALC_ITER)->LParam, 3);
    ASSERT_GE(msgs.size(), 3u);
    const TProgressMsg* end = &msgs[msgs.size() - 3];
    const int64_t expected[3][2] = {{10, 5}, {13, 7}, {14, 20}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(end[i].Msg, WM_CALC_END);
        EXPECT_EQ(end[i].WParam, expected[i][0]);
        EXPECT_EQ(end[i].LParam, expected[i][1]);
    }
}
