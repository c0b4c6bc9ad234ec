// Deleting moves files into the desktop's trash under $XDG_DATA_HOME. A test binary that
// deletes includes this header: before its first test XDG_DATA_HOME points into a scratch
// directory (removed after the last test), so no test ever touches the real user's trash.
// A test that sets XDG_DATA_HOME itself restores ScratchDataHome() afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class TScratchTrash : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvaro-trash-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        Dir() = pattern;
        ::setenv("XDG_DATA_HOME", ScratchDataHome().c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(Dir(), ec);
    }
    static std::string& Dir() {
        static std::string dir;
        return dir;
    }
    // The XDG data directory of this test binary (made on first use of the trash).
    static std::string ScratchDataHome() { return Dir() + "/data"; }
    static std::string TrashDir() { return ScratchDataHome() + "/Trash"; }
};

inline const bool ScratchTrashRegistered =
    (::testing::AddGlobalTestEnvironment(new TScratchTrash), true);
