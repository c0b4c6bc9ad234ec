// Where the count command's run stands, without a window: which end belongs to the last start,
// when the stop line is due, and when the run counts as running for the count command.
#include "main/core/RunState.h"

#include <gtest/gtest.h>

using namespace Main;

namespace {

Model::TRunEnd EndOf(std::uint64_t runNumber) {
    Model::TRunEnd end;
    end.RunNumber = runNumber;
    end.InitResult = 1;
    return end;
}

} // namespace

TEST(RunState, StartStopLineEnd) {
    TRunState run;
    EXPECT_EQ(run.Phase(), TRunPhase::Idle);
    EXPECT_FALSE(run.StopDue());
    EXPECT_FALSE(run.Active(false));
    // Threads of a run that ended may still be finishing: the count command waits for them.
    EXPECT_TRUE(run.Active(true));

    run.Started(1);
    EXPECT_EQ(run.Phase(), TRunPhase::Running);
    EXPECT_TRUE(run.StopDue());
    // Still starting: the engine is not running yet, the run is.
    EXPECT_TRUE(run.Active(false));

    // The progress window's last values came: over for the user before the end is reported.
    run.StopWritten();
    EXPECT_EQ(run.Phase(), TRunPhase::Ending);
    EXPECT_FALSE(run.StopDue());
    EXPECT_FALSE(run.Active(false));

    Model::TRunEnd end = EndOf(1);
    end.Stopped = true;
    EXPECT_TRUE(run.Ended(end));
    EXPECT_EQ(run.Phase(), TRunPhase::Idle);
    EXPECT_TRUE(run.LastEnd().Stopped);
    EXPECT_EQ(run.LastEnd().RunNumber, 1u);
}

TEST(RunState, AnEarlierStartsLateEndIsNotTheRunsEnd) {
    TRunState run;
    run.Started(1);
    run.StopWritten();
    run.Started(2);
    EXPECT_FALSE(run.Ended(EndOf(1)));
    EXPECT_EQ(run.Phase(), TRunPhase::Running);
    EXPECT_EQ(run.LastEnd().RunNumber, 0u);
    EXPECT_TRUE(run.Ended(EndOf(2)));
    EXPECT_EQ(run.LastEnd().RunNumber, 2u);
}

TEST(RunState, AnEndWithoutTheStopLineLeavesItDue) {
    // A progress window closed during the run never reports the stop: the end writes it.
    TRunState run;
    run.Started(3);
    EXPECT_TRUE(run.Ended(EndOf(3)));
    EXPECT_EQ(run.Phase(), TRunPhase::Idle);
    EXPECT_TRUE(run.StopDue());
    EXPECT_FALSE(run.Active(false));
    run.StopWritten();
    EXPECT_FALSE(run.StopDue());
}

TEST(RunEndFailure, WhichReasonAnEndGives) {
    // The engine's error outranks everything it reported before it; a run that ended at its
    // end time or on a stop has no failure, so it is shown as a finished calculation.
    struct TCase {
        const char* Name;
        int ExitCode;
        std::int32_t InitResult;
        Model::TRunFault Fault;
        bool Stopped;
        // Empty: no failure; else the whole text, or its start when it ends in "…".
        QString Expected;
    };
    const TCase cases[] = {
        {"finished", 0, 1, Model::TRunFault::None, false, {}},
        {"stopped", 0, 1, Model::TRunFault::None, true, {}},
        {"engine error", 1, 1, Model::TRunFault::WriteFailed, false, "library missing"},
        {"error before set-up", 1, 0, Model::TRunFault::None, false, "library missing"},
        {"set-up refused", 0, 0, Model::TRunFault::None, false,
         "Расчет не выполнен: модель отклонена при подготовке расчета.\nstep too large"},
        {"file not written", 0, 1, Model::TRunFault::WriteFailed, true,
         "Расчет прерван: не удалось записать файл результатов.\n/out/T.dat: No space left on "
         "device\nСтроки, записанные до этого, сохранены; результаты неполные."},
        {"not finite", 0, 1, Model::TRunFault::NotFinite, false,
         "Расчет прерван на модельном времени 12.5 мкс: решение перестало быть конечным.…"},
    };
    for (const TCase& c : cases) {
        Model::TRunEnd end;
        end.ExitCode = c.ExitCode;
        end.InitResult = c.InitResult;
        end.Fault = c.Fault;
        end.Stopped = c.Stopped;
        end.Error = "library missing";
        end.SetupRefusal = "step too large";
        end.FaultText =
            c.Fault == Model::TRunFault::NotFinite ? "12.5" : "/out/T.dat: No space left on device";
        const QString failure = RunEndFailure(end);
        if (c.Expected.endsWith(QChar(0x2026)))
            EXPECT_TRUE(failure.startsWith(c.Expected.chopped(1))) << c.Name;
        else
            EXPECT_EQ(failure, c.Expected) << c.Name;
    }
}
