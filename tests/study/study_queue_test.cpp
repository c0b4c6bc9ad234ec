// The queue's share of this machine's cores: a calculation started beside a study takes one, and
// gives it back when it ends. The points are a stand-in runner that only waits to be stopped.
#include "model/ModelParams.h"
#include "project/study/StudyQueue.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Project;

namespace {

std::string WaitingRunner(const std::string& dir) {
    const std::string path = dir + "/runner.sh";
    std::ofstream(path) << "#!/bin/sh\nexec sleep 30\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TStudy FourPoints() {
    std::string error;
    const auto varied = ParseVary("gen.U=1e4:4e4:4", error);
    return NewStudy("cores", "model.cfg", 0, {*varied});
}

} // namespace

TEST(StudyQueue, FewerPointsStartWhileACoreIsLentAndMoreWhenItComesBack) {
    TScratchDir project;
    const std::string studyDir = project.Path + "/.studies/cores";
    std::filesystem::create_directories(studyDir);
    TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(),
                      {project.Path, studyDir, WaitingRunner(project.Path), {}, 2});

    queue.SetCpus(1);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 1u);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 1u) << "a lent core is not used";

    queue.SetCpus(2);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 2u);
    EXPECT_EQ(queue.Study().Points[1].State, EPointState::Running);
    EXPECT_EQ(queue.Study().Points[2].State, EPointState::Waiting);

    queue.SetCpus(0);
    EXPECT_EQ(queue.Cpus(), 1) << "the queue keeps one core";
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 2u) << "running points are not stopped for the lent core";
}

TEST(StudyQueue, AStepStartsNoMorePointsThanAskedAndTheNextStepGoesOn) {
    TScratchDir project;
    const std::string studyDir = project.Path + "/.studies/cores";
    std::filesystem::create_directories(studyDir);
    TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(),
                      {project.Path, studyDir, WaitingRunner(project.Path), {}, 3});

    queue.Step(1);
    ASSERT_EQ(queue.Running().size(), 1u);
    EXPECT_EQ(queue.Study().Points[1].State, EPointState::Waiting);
    queue.Step(1);
    EXPECT_EQ(queue.Running().size(), 2u);
    EXPECT_EQ(queue.Study().Points[1].State, EPointState::Running);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 3u) << "without a limit the free cores fill at once";
    EXPECT_EQ(queue.Study().Points[3].State, EPointState::Waiting);
}
