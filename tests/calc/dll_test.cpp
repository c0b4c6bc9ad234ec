/*
 * Exercises the library loader. A name without an extension gets ".so" and is found beside the
 * program, and a given search directory is tried before the loader's own search. Two handles of
 * one name share one module. A load failure throws EDllError with the name and the loader's text;
 * a missing symbol throws EDllProcError with the name and no loader text.
 */
#include "model/calc/Dll.h"
#include "tests/calc/TestDirs.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Model;

namespace fs = std::filesystem;

namespace {

// The fake engine libraries are expected in the program's own directory.
std::string TestsDir() {
    return Dll::ProgramDir();
}

} // namespace

TEST(TDll, NamesWithoutExtensionGetSoAndAreFoundBesideTheProgram) {
    for (const char* name : {"fake_engine", "fake_engine.so"}) {
        Dll::TDll lib(name);
        // "fake_engine" and "fake_engine.so" resolve to the same file.
        EXPECT_EQ(lib.LoadedPath(), TestsDir() + "/fake_engine.so") << name;
        EXPECT_NE(lib.GetFunc("BURST_mp_INITFUNC"), nullptr);
        EXPECT_NE(lib.GetVar("VAR3"), nullptr);
    }
}

TEST(TDll, TwoHandlesOfOneNameShareTheModule) {
    Dll::TDll a("fake_engine");
    Dll::TDll b("fake_engine");
    // Equal variable addresses show that both handles refer to one loaded module.
    EXPECT_EQ(a.GetVar("VAR"), b.GetVar("VAR"));
}

// There are three ways to fail: a name that does not exist, a name whose ".dll" extension is kept
// so no ".so" file matches, and a file that exists but is not a shared object.
TEST(TDll, LoadFailuresCarryTheTemplateAndTheLoadersTextApart) {
    TScratchDir dir;
    {
        std::ofstream broken(dir.Path + "/broken.so");
        broken << "not a shared object";
    }
    struct Case {
        const char* name;
        std::string searchDir;
    };
    const Case cases[] = {
        {"no_such_engine", {}},
        {"Kelvaro.dll", {}},  // an extension is kept: no ".so" is added
        {"broken", dir.Path}, // present in the search directory but not loadable
    };
    for (const Case& c : cases) {
        try {
            Dll::TDll lib(c.name, c.searchDir);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const Dll::EDllProcError&) {
            ADD_FAILURE() << c.name << ": a load failure is not a symbol failure";
        } catch (const Dll::EDllError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Ошибка загрузки библиотеки: ") + c.name);
            EXPECT_EQ(e.FailedName, c.name);
            EXPECT_FALSE(e.LoaderText.empty()) << c.name;
        }
    }
}

TEST(TDll, TheSearchDirectoryComesBeforeTheLoadersSearch) {
    // A library named like the full fake but lacking VAR3, found first in the search directory.
    TScratchDir dir;
    fs::copy_file(TestsDir() + "/fake_engine_novar3.so", dir.Path + "/fake_engine.so");
    Dll::TDll lib("fake_engine", dir.Path);
    EXPECT_EQ(lib.LoadedPath(), dir.Path + "/fake_engine.so");
    // A missing variable throws rather than returning null.
    EXPECT_THROW(lib.GetVar("VAR3"), Dll::EDllProcError);
}

TEST(TDll, MissingSymbolsNameTheSymbolInTheirTemplate) {
    Dll::TDll lib("fake_engine_novar3");
    struct Case {
        bool function;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {true, "BURST_mp_NOPE", "Ошибка получения адреса функции: BURST_mp_NOPE"},
        {false, "VAR3", "Ошибка получения адреса переменной: VAR3"},
    };
    for (const Case& c : cases) {
        try {
            // Only the throw matters; the returned address is discarded.
            c.function ? lib.GetFunc(c.name) : lib.GetVar(c.name);
            ADD_FAILURE() << c.name << " found";
        } catch (const Dll::EDllProcError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.FailedName, c.name);
            EXPECT_TRUE(e.LoaderText.empty());
        }
    }
}
