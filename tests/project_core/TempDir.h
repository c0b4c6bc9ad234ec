// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class TTempDir {
public:
    TTempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvaro-project-XXXXXX").string();
        Path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path_, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return Path_; }
    std::string operator/(const std::string& name) const { return Path_ + "/" + name; }

    // Makes dir (with parents) and a file in it, so it has content.
    std::string MakeDir(const std::string& name, bool withFile = false) const {
        const std::string dir = *this / name;
        std::filesystem::create_directories(dir);
        if (withFile) std::ofstream(dir + "/file.txt") << "x\n";
        return dir;
    }

private:
    std::string Path_;
};
