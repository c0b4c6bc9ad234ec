/*
 * Checks the output-directory rules: SetOutDir adds one trailing slash where none is given,
 * accepts at most MaxOutDirLength characters including that slash, and leaves OutDir unchanged
 * when it refuses. Start refuses an overlong OutDir before anything is loaded.
 */
#include "model/calc/BurstModel.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace Model;

TEST(OutDir, EndsInOneSlashAndFitsTheEnginesDirectoryArgument) {
    TBurstModel model;
    EXPECT_STREQ(model.OutDir, "./");
    EXPECT_TRUE(model.SetOutDir("/data/calc"));
    EXPECT_STREQ(model.OutDir, "/data/calc/");
    EXPECT_TRUE(model.SetOutDir("/data/calc2/"));
    EXPECT_STREQ(model.OutDir, "/data/calc2/");

    // "/" plus MaxOutDirLength-2 letters is 237 characters, and the added slash makes 238, the
    // limit. One more letter makes 239, which is refused.
    const std::string fits = "/" + std::string(MaxOutDirLength - 2, 'a'); // 237 + "/" = 238
    EXPECT_TRUE(model.SetOutDir(fits));
    EXPECT_EQ(std::strlen(model.OutDir), 238u);
    EXPECT_FALSE(model.SetOutDir(fits + "b"));
    EXPECT_EQ(std::string(model.OutDir), fits + "/") << "a refused directory changes nothing";
}

TEST(OutDir, StartRefusesADirectoryTooLongBeforeLoadingAnything) {
    TBurstModel model;
    std::string error;
    model.OnError = [&](const std::string& m) { error = m; };
    std::memset(model.OutDir, 'a', MaxOutDirLength);
    model.OutDir[MaxOutDirLength] = '/';
    EXPECT_FALSE(model.Start());
    // The message names the limit, 238.
    EXPECT_EQ(error, OutDirTooLongMessage(std::string(MaxOutDirLength, 'a') + "/"));
    EXPECT_NE(error.find("238"), std::string::npos);
    EXPECT_EQ(model.CalcThreadTid(), 0);
    EXPECT_FALSE(model.IsRunning());
}
