// The listing of a result directory and the column names of a result file.
#include "results/ResultListing.h"

#include "../project_core/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Results;
using TNames = std::vector<std::string>;

// Dot files and directories are both listed, in name order, while the symbolic link is left out
// even though its target is a regular file. A directory that does not exist gives an empty list
// rather than an error.
TEST(ResultListing, ListsResultFilesAndDirectoriesSorted) {
    TTempDir res;
    for (const char* name : {"IGit.dat", "Energy.dat", ".hidden"})
        std::ofstream(res / name) << "t\n";
    res.MakeDir("sub");
    std::filesystem::create_symlink(res / "IGit.dat", res / "link.dat");
    EXPECT_EQ(ListResultEntries(res.Path()), (TNames{".hidden", "Energy.dat", "IGit.dat", "sub"}));
    EXPECT_TRUE(ListResultEntries(res / "missing").empty());
}

// The first name on the names line is the abscissa and is dropped, and the CR before the LF does
// not stick to "UrCh". A file naming only the abscissa, an empty file, a directory and a missing
// path all give no columns.
TEST(ResultListing, ColumnNamesDropTheAbscissa) {
    TTempDir res;
    std::ofstream(res / "t.dat") << "t IGit UrCh\r\nmks kA kV\n 1.000E+000 2.000E+000 3.000E+000\n";
    std::ofstream(res / "one.dat") << "t\n";
    std::ofstream(res / "empty.dat");
    res.MakeDir("dir.dat");
    EXPECT_EQ(ResultColumnNames(res / "t.dat"), (TNames{"IGit", "UrCh"}));
    for (const char* name : {"one.dat", "empty.dat", "dir.dat", "missing.dat"})
        EXPECT_TRUE(ResultColumnNames(res / name).empty()) << name;
}
