// kelvaro-plot writing onto a full disk: every kind of output fails with the file and the
// system's reason, exits non-zero, and leaves the old file of that name as it was. The outputs
// go to a small tmpfs of the test's own.
#include "base/FileWriter.h"
#include "tests/support/Tmpfs.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(PlotDisk, EveryOutputOnAFullDiskFailsAndLeavesTheOldFile) {
    TTmpfs disk;
    KELVARO_REQUIRE_TMPFS(disk);
    // The input lies outside the full disk: a small table in the engine's layout.
    const fs::path input =
        fs::temp_directory_path() / ("kelvaro_plot_disk_" + std::to_string(::getpid()) + ".dat");
    {
        std::ofstream out(input, std::ios::binary);
        out << "           t        IGit\n         mks          kA\n";
        for (int i = 0; i < 50; ++i) {
            char row[64];
            std::snprintf(row, sizeof row, "%12.3E%12.3E\n", i * 0.1, 10.0 + i % 7);
            out << row;
        }
    }
    const std::string old = "the old picture, whole";
    for (const char* ext : {".svg", ".png", ".bmp", ".gdt", ".dat"}) {
        SCOPED_TRACE(ext);
        const std::string output = disk / (std::string("old") + ext);
        std::ofstream(output, std::ios::binary) << old;
        disk.Fill();

        QProcess p;
        p.start(QStringLiteral(KELVARO_BIN_DIR "/kelvaro-plot"),
                {QString::fromStdString(input.string() + ":IGit"), "-o",
                 QString::fromStdString(output)});
        ASSERT_TRUE(p.waitForFinished(60000));
        const std::string errors = p.readAllStandardError().toStdString();
        disk.Free();

        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_NE(errors.find(output + ": cannot be written: No space left on device"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(ReadAll(output), old);
        EXPECT_TRUE(
            QDir(QString::fromStdString(disk.Dir()))
                .entryList({QString(Base::WriteTempPrefix) + "*"}, QDir::Files | QDir::Hidden)
                .isEmpty());
    }
    fs::remove(input);
}
