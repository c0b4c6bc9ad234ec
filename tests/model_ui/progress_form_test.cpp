#include "model/calc/Progress.h"
#include "model/calc/RunSignals.h"
#include "model/ui/ProgressForm.h"
#include "model/ui/ProgressRelay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace Model;

namespace {

// 300 cells of medium (switch after 290), 12800 in all; EndTime 30,5 us: 31 time steps.
TProgressSetup TestSetup() {
    return MakeProgressSetup({12010, 500000, 4e-5, 4e-5}, {1e-7, 3.05e-5, 1e-5, 5e-6}, ',');
}

TProgressMsg Msg(int32_t msg, int64_t w, int64_t l) {
    TProgressMsg m;
    m.Msg = msg;
    m.WParam = w;
    m.LParam = l;
    return m;
}

// Runs the GUI thread's queue until `done` holds; false after a generous bound (a hang, not a
// timing expectation).
bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside an event loop, deleteLater needs asking.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

template <class T> void Publish(T& var, T value) {
    std::atomic_ref<T>(var).store(value, std::memory_order_relaxed);
}

} // namespace

TEST(ProgressFormTest, ShowsAScriptedRun) {
    TProgressForm form;
    EXPECT_EQ(form.CountTimeLine(), "Время счета: ");
    EXPECT_EQ(form.CpuTimeLine(), "Процессорное время: ");
    EXPECT_EQ(form.StopButton()->text(), "Стоп");
    EXPECT_GE(form.width(), 450);
    EXPECT_GE(form.height(), 186);

    form.Setup(TestSetup());
    EXPECT_EQ(form.TimeBar()->maximum(), 31);
    EXPECT_EQ(form.CellBar()->maximum(), 300);
    EXPECT_EQ(form.TimeLine(), "Время 0 из 30,5 мкс");

    form.Apply(Msg(WM_CALC_TIME, 5, 30));
    EXPECT_EQ(form.PercentText(), "96%");
    EXPECT_EQ(form.TimeBar()->value(), 30);
    EXPECT_EQ(form.EnergyText(), "5");
    EXPECT_EQ(form.TimeLine(), "Время 30 из 30,5 мкс");
    // 100 and more show 99% until the end message.
    form.Apply(Msg(WM_CALC_TIME, 6, 31));
    EXPECT_EQ(form.PercentText(), "99%");
    form.Apply(Msg(WM_CALC_TIME, 7, 45));
    EXPECT_EQ(form.PercentText(), "99%");
    EXPECT_EQ(form.TimeBar()->value(), 31); // beyond the maximum: a full bar

    TProgressMsg cell = Msg(WM_CALC_CELL, 0, 150);
    cell.CellText = "Ячейка 150 из 290 передающая среда ";
    cell.DistText = "Расстояние 6,0 мм из 12,0 мм";
    form.Apply(cell);
    EXPECT_EQ(form.CellLine(), "Ячейка 150 из 290 передающая среда ");
    EXPECT_EQ(form.DistLine(), "Расстояние 6,0 мм из 12,0 мм");
    EXPECT_EQ(form.CellBar()->value(), 150);
    form.Apply(Msg(WM_CALC_CELL, 150, 320));
    EXPECT_EQ(form.CellBar()->value(), 300);
    // The switch to the whole domain keeps the bar's position under the new maximum.
    form.Apply(Msg(WM_CALC_CELLMAX, 0, 12800));
    EXPECT_EQ(form.CellBar()->maximum(), 12800);
    EXPECT_EQ(form.CellBar()->value(), 300);

    form.Apply(Msg(WM_CALC_ITER, 3723004, 42));
    EXPECT_EQ(form.IterLine(), "Количество итераций: 42 x 100");
    EXPECT_EQ(form.CountTimeLine(), "Время счета: 01:02:03.004");

    form.Apply(Msg(WM_CALC_END, CalcEndCpuTime, 90000000));
    EXPECT_EQ(form.CpuTimeLine(), "Процессорное время: 01:00:00.000");
    EXPECT_EQ(form.PercentText(), "99%");
    form.Apply(Msg(WM_CALC_END, CalcEndModelTime, 29));
    EXPECT_EQ(form.PercentText(), "100%");
    EXPECT_EQ(form.TimeBar()->value(), 31);
    form.Apply(Msg(WM_CALC_END, CalcEndWch, 20));
    EXPECT_EQ(form.EnergyText(), "20");
    // The energy's unit stands right after its value, as the other lines end with theirs.
    const auto* unit = form.findChild<QLabel*>(QStringLiteral("WchUnitLbl"));
    const auto* value = form.findChild<QLineEdit*>(QStringLiteral("WchEdit"));
    ASSERT_TRUE(unit && value);
    EXPECT_EQ(unit->text(), "Дж");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return value->isVisible(); }));
    EXPECT_GE(unit->geometry().left(), value->geometry().right());
    EXPECT_TRUE(unit->geometry().top() < value->geometry().bottom() &&
                unit->geometry().bottom() > value->geometry().top()); // on its line
    form.hide();

    // Reused for the next run: a clean start.
    form.Setup(MakeProgressSetup({12010, 500000, 4e-5, 4e-5}, {1e-7, 1e-5, 1e-5, 5e-6}, ','));
    EXPECT_EQ(form.TimeBar()->maximum(), 11);
    EXPECT_EQ(form.TimeBar()->value(), 0);
    EXPECT_EQ(form.CellBar()->maximum(), 300);
    EXPECT_EQ(form.PercentText(), "0%");
    EXPECT_EQ(form.TimeLine(), "Время 0 из 10 мкс");
    EXPECT_EQ(form.CellLine(), "");
    EXPECT_EQ(form.CpuTimeLine(), "Процессорное время: ");
}

TEST(ProgressFormTest, AFailedRunDoesNotClaimCompletion) {
    TProgressForm form;
    form.Setup(TestSetup());
    form.Apply(Msg(WM_CALC_TIME, 1, 3));
    form.ShowFailure("Не удалось загрузить библиотеку Kelvaro_eng");
    EXPECT_NE(form.PercentText(), "100%");
    EXPECT_EQ(form.StatusLine(), "Не удалось загрузить библиотеку Kelvaro_eng");
    form.Setup(TestSetup());
    EXPECT_EQ(form.StatusLine(), "");
}

TEST(ProgressFormTest, ALongReasonGrowsTheFixedWindowInsteadOfCoveringTheTimes) {
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    auto* form = new TProgressForm;
    QMdiSubWindow* sub = TProgressForm::AddToArea(area, form);
    const int before = sub->height();
    form->ShowFailure("Расчет не выполнен: модель отклонена при подготовке расчета.\n"
                      "The grid step of the transfer medium must be positive and smaller than "
                      "the distance to the cartridge boundary, and the end time must be positive.");
    QApplication::processEvents();
    EXPECT_GT(sub->height(), before);
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
    auto* status = form->findChild<QWidget*>("StatusLbl");
    auto* times = form->findChild<QWidget*>("CountTimeLbl");
    ASSERT_TRUE(status && times);
    EXPECT_LE(status->geometry().bottom(), times->geometry().top());
}

TEST(ProgressFormTest, StopButtonAndClosingAskForTheStop) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* form = new TProgressForm;
    int stops = 0;
    QObject::connect(form, &TProgressForm::StopRequested, [&] { ++stops; });
    QMdiSubWindow* sub = TProgressForm::AddToArea(area, form);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize()); // not resizable

    form->StopButton()->click();
    EXPECT_EQ(stops, 1);

    QPointer<TProgressForm> alive(form);
    sub->close();
    EXPECT_EQ(stops, 2);
    ASSERT_TRUE(ProcessUntil([&] { return alive.isNull(); })); // destroyed with its sub-window
}

TEST(ProgressRelayTest, CarriesARealPollersRunToTheWindow) {
    TRunSignals run;
    alignas(4) int32_t timeVar = 0, cellVar = 0, iterVar = 0;
    alignas(4) float wchVar = 0;
    run.Begin({&timeVar, &wchVar, &cellVar, &iterVar});

    TProgressForm form;
    TProgressRelay relay;
    int calcStops = 0;
    QObject::connect(&relay, &TProgressRelay::CalcStop, [&] { ++calcStops; });
    const TProgressSetup setup = TestSetup();
    form.Setup(setup);
    relay.Attach(&form);
    run.AttachPoller();
    std::thread poller([&] { ProgressThread(run, setup, relay); });

    auto showsCell = [&](int32_t cell, const QString& line) {
        Publish(cellVar, cell);
        return ProcessUntil([&] { return form.CellLine() == line; });
    };
    EXPECT_TRUE(showsCell(150, "Ячейка 150 из 290 передающая среда "));
    EXPECT_EQ(form.DistLine(), "Расстояние 6,0 мм из 12,0 мм");
    EXPECT_TRUE(showsCell(295, "Ячейка 295 из 290 передающая среда "));
    EXPECT_TRUE(showsCell(300, "Ячейка 300 из 290 передающая среда "));
    EXPECT_EQ(form.CellBar()->maximum(), 12800);
    EXPECT_TRUE(showsCell(310, "Ячейка 310 из 12800 передающая среда + материал "));
    EXPECT_EQ(form.DistLine(), "Расстояние 12,4 мм из 512,0 мм");
    EXPECT_EQ(form.CellBar()->value(), 310);

    Publish(wchVar, 12.9f);
    Publish(timeVar, 30);
    EXPECT_TRUE(ProcessUntil([&] { return form.PercentText() == "96%"; }));
    EXPECT_EQ(form.EnergyText(), "12");
    Publish(timeVar, 31);
    EXPECT_TRUE(ProcessUntil([&] { return form.TimeLine() == "Время 31 из 30,5 мкс"; }));
    EXPECT_EQ(form.PercentText(), "99%");
    EXPECT_EQ(calcStops, 0);

    run.SetCpuTimeMs(1500);
    run.End(); // returns after the poller's final read
    ASSERT_TRUE(run.FinalReadTaken());
    poller.join();
    EXPECT_TRUE(ProcessUntil([&] { return calcStops == 1; }));
    EXPECT_EQ(form.PercentText(), "100%");
    EXPECT_EQ(form.CpuTimeLine(), "Процессорное время: 00:00:01.500");
}

TEST(ProgressRelayTest, AClosedWindowIsNeverTouchedAndStaleMessagesAreDropped) {
    TProgressRelay relay;
    int calcStops = 0;
    QObject::connect(&relay, &TProgressRelay::CalcStop, [&] { ++calcStops; });

    auto* form = new TProgressForm;
    form->Setup(TestSetup());
    relay.Attach(form);
    // Posted from another thread, then the window goes before the GUI thread gets to them.
    std::thread poster([&] {
        for (int t = 1; t <= 20; ++t)
            relay.Post(Msg(WM_CALC_TIME, t, t));
        relay.Post(Msg(WM_CALC_END, CalcEndModelTime, 20));
    });
    poster.join();
    delete form;
    QApplication::processEvents();
    EXPECT_EQ(relay.Form(), nullptr);
    EXPECT_EQ(calcStops, 0); // closing has already asked for the stop

    // The engine did not start: the main window hears of it even without a window.
    std::thread stopper([&] { relay.PostCalcStop(); });
    stopper.join();
    EXPECT_TRUE(ProcessUntil([&] { return calcStops == 1; }));

    // A previous run's late messages do not overwrite the next run's fresh window.
    TProgressForm next;
    next.Setup(TestSetup());
    relay.Post(Msg(WM_CALC_TIME, 9, 25));
    relay.PostCalcStop();
    relay.Attach(&next);
    QApplication::processEvents();
    EXPECT_EQ(next.PercentText(), "0%");
    EXPECT_EQ(calcStops, 1);
    relay.Post(Msg(WM_CALC_TIME, 9, 25));
    QApplication::processEvents();
    EXPECT_EQ(next.PercentText(), "80%");
}
