// Whole calculations through the engine library loaded with dlopen: the exported interface,
// the physics on real runs, the default model to its end, repeatability and the reference files.
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/LoadedEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using EngineTest::FreshDir;
using EngineTest::ReadTable;
using EngineTest::TLoadedEngine;
namespace fs = std::filesystem;

namespace {

const char* const EngineNames[] = {"Kelvaro_eng", "Kelvaro_alt"};

std::string RunCommand(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr)
            out += buf;
        pclose(p);
    }
    return out;
}

// Every file of a directory with its contents.
std::map<std::string, std::string> ReadDir(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = EngineTest::ReadFile(entry.path());
    return files;
}

TEST(EngineLibrary, ExportsExactlyTheInterface) {
    const std::set<std::string> expected = {"BURST_mp_INITFUNC",
                                            "BURST_mp_BURSTCOUNT",
                                            "BURST_mp_STOPCOUNT",
                                            "BURST_mp_RUNFAULT",
                                            "BURST_mp_SETTHREADS",
                                            "BURST_mp_WORKERCPU",
                                            "VAR",
                                            "VAR1",
                                            "VAR2",
                                            "VAR3"};
    for (const char* name : EngineNames) {
        SCOPED_TRACE(name);
        const std::string path = TLoadedEngine::PathOf(name);
        ASSERT_TRUE(fs::exists(path));
        // The dynamic symbol table: defined symbols only, "value type name" per line.
        std::istringstream symbols(RunCommand("nm -D --defined-only '" + path + "'"));
        std::set<std::string> exported;
        std::map<std::string, char> kinds;
        for (std::string value, kind, symbol; symbols >> value >> kind >> symbol;) {
            exported.insert(symbol);
            kinds[symbol] = kind[0];
        }
        EXPECT_EQ(exported, expected);
        EXPECT_EQ(kinds["BURST_mp_INITFUNC"], 'T');
        EXPECT_EQ(kinds["BURST_mp_SETTHREADS"], 'T');
        EXPECT_EQ(kinds["BURST_mp_WORKERCPU"], 'T');
        EXPECT_EQ(kinds["VAR1"], 'B');

        // Nothing but the C and C++ runtime (and a sanitizer's, in such a build) is needed.
        std::istringstream dynamic(RunCommand("readelf -d '" + path + "'"));
        for (std::string line; std::getline(dynamic, line);) {
            const auto open = line.find("Shared library: [");
            if (open == std::string::npos) continue;
            const std::string lib = line.substr(open + 17, line.find(']') - open - 17);
            const bool runtime = lib.starts_with("libc.so") || lib.starts_with("libm.so") ||
                                 lib.starts_with("libstdc++.so") ||
                                 lib.starts_with("libgcc_s.so") || lib.starts_with("libasan") ||
                                 lib.starts_with("libubsan") || lib.starts_with("libtsan");
            EXPECT_TRUE(runtime) << lib;
        }

        TLoadedEngine engine(name);
        EXPECT_TRUE(engine.Loaded()) << engine.Error();
    }
}

// Damped RLC discharge from I(0) = I0, Uc(0) = U: I = exp(-a t) (I0 cos wt + B sin wt).
double RlcCurrent(double t, double c, double u, double r, double l, double i0) {
    const double a = r / (2 * l);
    const double w = std::sqrt(1 / (l * c) - a * a);
    const double b = ((u - r * i0) / l + a * i0) / w;
    return std::exp(-a * t) * (i0 * std::cos(w * t) + b * std::sin(w * t));
}

TEST(EngineLibrary, TheUnexplodedWireCarriesTheRlcDischarge) {
    TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const fs::path dir = FreshDir("rlc");
    TModelParams p = DefaultDialogModel();
    p.Wire.Ws = 1e30; // never sublimated: the wire keeps its cold resistance
    p.Time.EndTime = 40e-6;
    p.Time.PrintPeriodTime = 0.5e-6;
    ASSERT_EQ(engine.Setup(p, dir.string()), 1);
    engine.Run();

    const double pi = 3.14159;
    const double radius = p.Wire.Radius, length = p.Wire.Length;
    const double r0 = length * p.Wire.Resistivity / (radius * radius * pi);
    const double lWire =
        length * 1.257e-6 * 0.15915507752443828 * (std::log(2 * length / radius) - 0.75);
    const double r = p.Gen.R + r0, l = p.Gen.L + lWire;

    const auto rows = ReadTable(dir / "301_ElectricParams.dat");
    ASSERT_GE(rows.size(), 70u);
    double peak = 0;
    for (const auto& row : rows)
        peak = std::max(peak, std::abs(row[2]));
    EXPECT_GT(peak, 50.0); // kA: a real discharge, not a trickle
    for (const auto& row : rows) {
        const double t = row[0] * 1e-6;
        const double expected = RlcCurrent(t, p.Gen.C, p.Gen.U, r, l, 1.0) / 1000;
        EXPECT_NEAR(row[2], expected, 0.002 * peak) << "t = " << row[0] << " us";
        EXPECT_NEAR(row[1], r0, 1e-3 * r0); // load resistance stays the cold one
    }
    const auto channel = ReadTable(dir / "302_ChannelParams.dat");
    EXPECT_EQ(channel.back()[8], 0.0); // no explosion
}

TEST(EngineLibrary, EnergyAccountsStayWithinTheStoredEnergy) {
    TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const fs::path dir = FreshDir("energy");
    const TModelParams p = EngineTest::SmallModel();
    ASSERT_EQ(engine.Setup(p, dir.string()), 1);
    const double wch = engine.Run();
    const double w0 = p.Gen.C * p.Gen.U * p.Gen.U / 2;

    const auto energy = ReadTable(dir / "304_EnergyParams.dat");
    const auto shares = ReadTable(dir / "305_EnergyParams2.dat");
    ASSERT_EQ(energy.size(), shares.size());
    ASSERT_GT(energy.size(), 50u);
    for (std::size_t n = 0; n < energy.size(); ++n) {
        const auto& e = energy[n]; // kJ: t, WrGit, Wch, RABch, WPl, Wizl
        SCOPED_TRACE("t = " + std::to_string(e[0]));
        EXPECT_LE(e[1] + e[2], w0 / 1000 * 1.001);
        EXPECT_GE(e[1], 0.0);
        EXPECT_GE(e[2], 0.0);
        EXPECT_GE(e[3], 0.0);
        EXPECT_LE(e[3], e[2] * 1.001); // the channel's work comes out of what it received
        const auto& s = shares[n];     // % of W0
        EXPECT_LE(s[1] + s[2], 100.1);
    }
    // The last row shows the state of the last print step, less than a print period before the end.
    EXPECT_LE(energy.back()[2], wch / 1000 * 1.0005);
    EXPECT_GT(energy.back()[2], wch / 1000 * 0.95);
    EXPECT_GT(wch, 0.0);
    EXPECT_LT(wch, w0);
}

TEST(EngineLibrary, TheWaveReachesTheCartridgeBoundaryAtTheSoundSpeed) {
    TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const fs::path dir = FreshDir("front");
    // A weak discharge: the wave travels close to the medium's sound speed.
    TModelParams p = DefaultDialogModel();
    p.Gen.U = 1000;
    p.Wire.Ws = 5e4;
    p.Time.EndTime = 10.5e-6;
    ASSERT_EQ(engine.Setup(p, dir.string()), 1);
    engine.Run();

    const double explosion = ReadTable(dir / "302_ChannelParams.dat").back()[8];
    ASSERT_GT(explosion, 0.0);
    const double travel = (p.Grid.LengthTrMat * 1e-6 - p.Wire.Radius) / p.TrMat.CoefA * 1e6;

    // The pressure in the last cell of the medium rises at the wave's arrival.
    const auto pressure = ReadTable(dir / "303_PressureParams.dat");
    double peak = 0;
    for (const auto& row : pressure)
        peak = std::max(peak, row[3]);
    ASSERT_GT(peak, 0.0);
    double arrival = -1;
    for (const auto& row : pressure) {
        if (row[3] > 0.1 * peak) {
            arrival = row[0];
            break;
        }
    }
    EXPECT_NEAR(arrival - explosion, travel, 0.05 * travel);

    // The front, the first node moving at all, stands at the boundary a little before.
    const auto border = ReadTable(dir / "315_tWavetoBorder.dat");
    ASSERT_FALSE(border.empty());
    const double front = border.front()[2];
    EXPECT_LE(front, arrival);
    EXPECT_GT(front - explosion, 0.8 * travel);
    EXPECT_EQ(border.size(), 300u - 2); // cells 2 .. NInt - 1 of the 300 cells of 12 mm
}

TEST(EngineLibrary, TheDefaultModelRunsToItsEndWithFiniteValues) {
    TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const fs::path dir = FreshDir("default");
    const TModelParams p = DefaultDialogModel();
    ASSERT_EQ(engine.Setup(p, dir.string()), 1);
    const double wch = engine.Run();
    EXPECT_TRUE(std::isfinite(wch));
    EXPECT_GT(wch, 0.0);
    EXPECT_EQ(engine.Var(), static_cast<int>(p.Time.EndTime * 1e6)); // last whole microsecond
    // The energy at the start of the last computed step.
    EXPECT_LE(engine.Var1(), static_cast<float>(wch));
    EXPECT_GT(engine.Var1(), 0.999 * wch);
    EXPECT_GT(engine.Var3(), 0);

    int profiles = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const bool profile = name.starts_with("SR") || name.starts_with("ST");
        profiles += profile ? 1 : 0;
        const auto rows = ReadTable(entry.path(), profile ? 13 : 12);
        EXPECT_FALSE(rows.empty()) << name;
        for (const auto& row : rows)
            for (const double v : row)
                ASSERT_TRUE(std::isfinite(v)) << name;
    }
    // Pairs at 10, 15, 20, 25 and 30 us.
    EXPECT_EQ(profiles, 10);
    // A row per 0.1 us up to the end at 30.5 us.
    EXPECT_EQ(ReadTable(dir / "301_ElectricParams.dat").size(), 305u);
}

// The reference files of the small model: the engine's results must not change by a bit.
// KELVARO_UPDATE_REFERENCE=1 rewrites them (after a deliberate change of the model).
const fs::path ReferenceDir = fs::path(KELVARO_SOURCE_DIR) / "tests/engine/reference";

TEST(EngineLibrary, RepeatedRunsAndBothBuildsGiveTheReferenceFiles) {
    const TModelParams p = EngineTest::SmallModel();
    std::map<std::string, std::string> first;
    {
        TLoadedEngine engine("Kelvaro_eng");
        ASSERT_TRUE(engine.Loaded()) << engine.Error();
        for (const char* run : {"run1", "run2"}) {
            const fs::path dir = FreshDir(std::string("repeat_") + run);
            ASSERT_EQ(engine.Setup(p, dir.string()), 1);
            engine.Run();
            if (first.empty())
                first = ReadDir(dir);
            else
                EXPECT_TRUE(ReadDir(dir) == first) << "second run in the loaded library differs";
        }
    }
    ASSERT_GT(first.size(), 10u); // the tables and several profile pairs

    if (const char* update = std::getenv("KELVARO_UPDATE_REFERENCE"); update && *update == '1') {
        fs::remove_all(ReferenceDir);
        fs::create_directories(ReferenceDir);
        for (const auto& [name, text] : first)
            std::ofstream(ReferenceDir / name, std::ios::binary) << text;
    }
    const auto reference = ReadDir(ReferenceDir);
    ASSERT_EQ(reference.size(), first.size());
    for (const auto& [name, text] : reference)
        EXPECT_TRUE(first[name] == text) << name << " differs from the reference";

    // The other build, under a locale with a decimal comma.
    TLoadedEngine alt("Kelvaro_alt");
    ASSERT_TRUE(alt.Loaded()) << alt.Error();
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool comma = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr ||
                       std::setlocale(LC_ALL, "ru_RU.utf8") != nullptr;
    const fs::path dir = FreshDir("repeat_alt");
    ASSERT_EQ(alt.Setup(p, dir.string()), 1);
    alt.Run();
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(ReadDir(dir) == first) << (comma ? "under a comma locale" : "");
}

TEST(EngineLibrary, AStopRequestBeforeTheRunLeavesHeadersOnly) {
    TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const fs::path dir = FreshDir("stop_lib");
    engine.Stop(); // before set-up: cleared by it
    ASSERT_EQ(engine.Setup(DefaultDialogModel(), dir.string()), 1);
    engine.Stop();
    EXPECT_EQ(engine.Run(), 0.0);
    for (const auto& [name, text] : ReadDir(dir))
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << name;
}

TEST(EngineLibrary, RefusesAGridItCannotRun) {
    TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const fs::path dir = FreshDir("refused");
    TModelParams p = DefaultDialogModel();
    p.Grid.StepMat = p.Grid.StepTrMat / 2;
    EXPECT_EQ(engine.Setup(p, dir.string()), 0);
    EXPECT_TRUE(fs::is_empty(dir));
}

} // namespace
