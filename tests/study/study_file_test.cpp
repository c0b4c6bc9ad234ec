// The study file: what it holds, that it reads back exactly, and that a damaged one is refused
// with the line and the fault.
#include "study/StudyFile.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace Study;

namespace {

// Two parameters, values that only round-trip text keeps (1e-7, 0.1), and points in several
// states with a reason holding a tab, a line feed and a backslash.
TStudy SampleStudy() {
    TStudy study = NewStudy("charge\tvoltage", "models/Base 1.cfg", 0x00f0e1d2c3b4a596ull,
                            {{"gen.U", {1e4, 0.1}}, {"gen.C", {1e-7, 3e-4, 2.2e-6}}});
    study.Points[0].CalcDir = "12.12.2026_10.00";
    study.Points[0].State = EPointState::Finished;
    study.Points[1].CalcDir = "calc with blanks/sub";
    study.Points[1].State = EPointState::Failed;
    study.Points[1].Reason = "a result file could not be written:\t301.dat\nNo space \\ left";
    study.Points[2].State = EPointState::Refused;
    study.Points[2].Reason = "model refused: gen.C = -1: must be above 0";
    study.Points[3].State = EPointState::BrokenOff;
    study.Points[3].JobId = "4711_3";
    study.Points[4].State = EPointState::Lost;
    study.Points[5].State = EPointState::Missing;
    return study;
}

} // namespace

TEST(StudyFile, ReadsBackExactlyAndCutsIntoColumnsByTabs) {
    const TStudy study = SampleStudy();
    const std::string text = FormatStudy(study);
    // ParseStudy reports by its return value. Study is empty when the text is refused, and Error
    // then says why, so every later check first asserts that Study is present.
    const TStudyRead read = ParseStudy(text);
    ASSERT_TRUE(read.Study) << read.Error;
    // The whole study is compared, doubles included, with exact equality. A writer that drops
    // digits from 1e-7 or 0.1 fails here.
    EXPECT_EQ(*read.Study, study);
    // NewStudy lays out the grid with the first parameter slowest, so point i takes gen.U value
    // i/3 and gen.C value i%3. Point 4 is (1, 1), so its gen.U is 0.1, read back bit for bit.
    EXPECT_EQ(read.Study->Points[4].Values[0], 0.1);
    // Point 3 is (1, 0), so its gen.C is the first value, 1e-7.
    EXPECT_EQ(read.Study->Points[3].Values[1], 1e-7);

    // For people and scripts: the version first, a header, one line per point.
    EXPECT_EQ(text.substr(0, text.find('\n')), "kelvaro study 2");
    // The hash is written as the fnv1a64 prefix and sixteen lowercase hex digits with leading
    // zeros kept. The damaged-file test refuses uppercase digits.
    EXPECT_NE(text.find("\nhash\tfnv1a64:00f0e1d2c3b4a596\n"), std::string::npos);
    // The vary line lists values joined by commas with no blanks. These are the same spellings the
    // point rows use, such as 3e-04 for 3e-4.
    EXPECT_NE(text.find("\nvary\tgen.C\t1e-07,3e-04,2.2e-06\n"), std::string::npos);
    // Columns are cut only at tabs. So the reason's tab, line feed and backslash must come out as
    // the two-character escapes \t, \n and \\, which keeps each point on one line of 9 fields.
    // Empty reason and job fields are empty strings between tabs.
    EXPECT_NE(
        text.find("\nindex\tgen.U\tgen.C\tchanges\tcalculation\tstate\treason\tjob\tset\n"
                  "0\t10000\t1e-07\tgen.U=10000 gen.C=1e-07\t12.12.2026_10.00\tfinished\t\t\t0\n"
                  "1\t10000\t3e-04\tgen.U=10000 gen.C=3e-04\tcalc with blanks/sub\tfailed\t"
                  "a result file could not be written:\\t301.dat\\nNo space \\\\ left\t\t0\n"),
        std::string::npos)
        << text;
    // Point 3 has no calculation directory, so two tabs meet. Its state word "broken off" holds a
    // blank, which is harmless because blanks do not cut columns.
    EXPECT_NE(text.find("\n3\t0.1\t1e-07\tgen.U=0.1 gen.C=1e-07\t\tbroken off\t\t4711_3\t0\n"),
              std::string::npos);

    // On disk through the whole-file writer, and back.
    TScratchDir dir;
    // The writer and reader take the directory. The file inside it is StudyFileName, the same name
    // the resize below builds its path from.
    ASSERT_TRUE(WriteStudyFile(dir.Path, study));
    const TStudyRead fromDisk = ReadStudyFile(dir.Path);
    ASSERT_TRUE(fromDisk.Study) << fromDisk.Error;
    EXPECT_EQ(*fromDisk.Study, study);
    // A file grown beyond what a study can hold is not read at all.
    std::filesystem::resize_file(dir.Path + "/" + StudyFileName, MaxStudyFileBytes + 1);
    const TStudyRead oversized = ReadStudyFile(dir.Path);
    EXPECT_FALSE(oversized.Study);
    // The message carries the file's path, so only its tail is matched.
    EXPECT_NE(oversized.Error.find("/study.txt: larger than a study file can be"),
              std::string::npos)
        << oversized.Error;
    EXPECT_EQ(CfgHash(""), 0xcbf29ce484222325ull); // FNV-1a's offset basis
    // With the empty input pinning the starting value, one byte checks a single step of the hash.
    EXPECT_EQ(CfgHash("a"), 0xaf63dc4c8601ec8cull);
}

// A parameter the model dialog links to a second field reads back with its link, its points list
// both changes, and a link the dialog does not make is refused.
TEST(StudyFile, ALinkedParameterReadsBackWithBothChanges) {
    // The third member of a varied parameter is the field the dialog links to it, and "" means
    // none.
    const TStudy study =
        NewStudy("speed", "model.cfg", 1,
                 {{"gen.U", {1e4, 2e4}, ""}, {"trmat.SSpeed", {1500, 2901}, "trmat.CoefA"}});
    const std::string text = FormatStudy(study);
    // In the vary line, a linked parameter is written as both field names joined by a plus sign.
    EXPECT_NE(text.find("\nvary\ttrmat.SSpeed+trmat.CoefA\t1500,2901\n"), std::string::npos)
        << text;
    // The header has one column per varied parameter and names only the primary field, not the
    // linked one.
    EXPECT_NE(text.find("\nindex\tgen.U\ttrmat.SSpeed\tchanges\t"), std::string::npos) << text;
    // Point 1 is gen.U value 0 and trmat.SSpeed value 1, with 2 values each. Its changes list the
    // linked field with the same 2901.
    EXPECT_NE(text.find("\n1\t10000\t2901\tgen.U=10000 trmat.SSpeed=2901 trmat.CoefA=2901\t"),
              std::string::npos)
        << text;
    const TStudyRead read = ParseStudy(text);
    ASSERT_TRUE(read.Study) << read.Error;
    EXPECT_EQ(*read.Study, study);

    // replace edits a copy of the text at the first match. The auto return type turns the
    // reference that std::string::replace gives into a copy of t, so nothing dangles. The EXPECT
    // names a pattern no longer found in the text.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    struct Case {
        const char* What;
        std::string Text;
        const char* Error;
    };
    const Case cases[] = {
        {"the other medium's coefficient", replace("+trmat.CoefA", "+mat.CoefA"),
         "line 6: expected vary"},
        {"a link the dialog does not make", replace("vary\tgen.U", "vary\tgen.U+mat.CoefA"),
         "line 5: expected vary"},
        {"the linked field varied as well", replace("vary\tgen.U", "vary\ttrmat.CoefA"),
         "line 6: trmat.SSpeed+trmat.CoefA sets a field varied already"},
        {"a point without the linked change", replace(" trmat.CoefA=2901\t", "\t"), "the changes"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case's description to any failure inside this iteration.
        SCOPED_TRACE(c.What);
        const TStudyRead bad = ParseStudy(c.Text);
        EXPECT_FALSE(bad.Study);
        // Only a part of each message must appear, so wording around it may change without
        // breaking the cases.
        EXPECT_NE(bad.Error.find(c.Error), std::string::npos) << bad.Error;
    }
}

TEST(StudyFile, ADamagedFileIsRefusedWithItsLineAndFault) {
    // SampleStudy sets no sbatch words, so no sbatch line shifts the line numbers listed below.
    const std::string good = FormatStudy(SampleStudy());
    // Lines of the good text: 1 version, 2 name, 3 base, 4 hash, 5-6 vary, 7 points, 8 header,
    // 9.. the points.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // One value and then 1000 more make 1001, one past the limit. The case expects refusal before
    // the list is kept.
    std::string bigList = "vary\tgen.U\t1";
    for (int i = 0; i < 1000; ++i)
        bigList += ",1";
    struct Case {
        const char* What;
        std::string Text;
        const char* Error; // a part of the message
    };
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"wrong version", replace("kelvaro study 2", "kelvaro study 3"),
         "line 1: not a study file of this version"},
        {"cut in the middle of a point", good.substr(0, good.size() - 10),
         "the file ends in the middle of a line"},
        {"cut after a whole point", good.substr(0, good.find("\n2\t") + 1),
         "the file ends after 2 of 6 points"},
        {"the point count lies", replace("points\t6", "points\t5"),
         "line 14: more lines than the 5 points"},
        {"a count beyond what a study holds, refused before anything is kept",
         replace("points\t6", "points\t99999999999"),
         "line 7: the file says 99999999999 points; at most 1000 are allowed"},
        {"a negative count", replace("points\t6", "points\t-1"), "line 7: the file says -1"},
        {"more points than values", good + good.substr(good.rfind("\n5\t") + 1),
         "line 15: more lines than the 6 points"},
        {"a bad state word", replace("\tfinished\t", "\tdone\t"), "line 9: unknown state 'done'"},
        {"an index out of order", replace("\n3\t0.1", "\n4\t0.1"),
         "line 12: point '4' where point 3 was expected"},
        {"a value not that of its changes", replace("\n3\t0.1\t1e-07", "\n3\t0.2\t1e-07"),
         "line 12: the changes 'gen.U=0.1 gen.C=1e-07' are not those of the values"},
        {"a value that is not a number", replace("\n3\t0.1\t1e-07", "\n3\tnan\t1e-07"),
         "line 12: the value 'nan' of gen.U is not a finite number"},
        {"a value with a decimal comma", replace("\n3\t0.1\t1e-07", "\n3\t0,1\t1e-07"),
         "line 12: the value '0,1' of gen.U"},
        {"a set before the one of the point before", replace("\t4711_3\t0\n", "\t4711_3\t-1\n"),
         "line 12: the set '-1' of point 3"},
        {"a set left out", replace("\t4711_3\t0\n", "\t4711_3\t2\n"),
         "line 12: the set '2' of point 3"},
        {"changes not those of the values", replace("gen.U=0.1 gen.C=1e-07", "gen.U=0.1 gen.R=1"),
         "line 12: the changes"},
        {"a directory outside the project", replace("12.12.2026_10.00", "../elsewhere"),
         "line 9: the calculation '../elsewhere' is not a directory inside the project"},
        {"an absolute directory", replace("12.12.2026_10.00", "/etc"), "line 9: the calculation"},
        {"an unknown escape", replace("No space \\\\ left", "No space \\q left"),
         "line 10: a damaged or too long reason"},
        {"a job id with a blank", replace("4711_3", "4711 3"), "line 12: the job id"},
        // The ids go to scancel and squeue: one that reads as an option would cancel every job
        // of a user.
        {"a job id that is an option", replace("4711_3", "-uroot"),
         "line 12: the job id '-uroot' is not a Slurm job id"},
        {"a job id with letters", replace("4711_3", "4711_3a"), "line 12: the job id '4711_3a'"},
        {"a task without its job", replace("4711_3", "_3"), "line 12: the job id '_3'"},
        {"a job without its task", replace("4711_3", "4711_"), "line 12: the job id '4711_'"},
        {"a field too few", replace("\tbroken off\t\t4711_3", "\tbroken off\t4711_3"),
         "line 12: 8 fields where a point has 9"},
        {"a bad hash", replace("fnv1a64:00f0e1d2c3b4a596", "fnv1a64:00F0E1D2C3B4A596"),
         "line 4: expected hash"},
        {"an unknown parameter", replace("vary\tgen.C", "vary\tgen.X"), "line 6: expected vary"},
        {"one parameter twice", replace("vary\tgen.C", "vary\tgen.U"),
         "line 6: gen.U is varied twice"},
        {"too many values, counted before they are kept",
         replace("vary\tgen.U\t10000,0.1", bigList), "line 5: more than 1000 values"},
        {"oversized", good + std::string(MaxStudyFileBytes, '#'),
         "larger than a study file can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Text is handed straight to ParseStudy, so the oversized case shows the parser itself
        // refuses too much text, not only ReadStudyFile.
        const TStudyRead read = ParseStudy(c.Text);
        EXPECT_FALSE(read.Study);
        EXPECT_NE(read.Error.find(c.Error), std::string::npos) << read.Error;
    }
}

// A file of the first version, whose points are the grid of its vary lines and carry no set, is
// read as one set and written back in today's version; its points must still be those of the
// grid.
TEST(StudyFile, AFirstVersionFileIsReadAsOneSet) {
    // The file is opened in binary mode, so its line ends reach the parser unchanged.
    std::ifstream in(std::string(STUDY_DATA_DIR) + "/two_params.txt", std::ios::binary);
    // Reading through istreambuf_iterator takes every byte, blanks and line feeds included.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // If the data file is missing, text is empty and this assertion stops the test before parsing.
    ASSERT_EQ(text.substr(0, text.find('\n')), "kelvaro study 1");
    const TStudyRead read = ParseStudy(text);
    ASSERT_TRUE(read.Study) << read.Error;
    const TStudy& study = *read.Study;
    // The grid of the file's vary lines holds 4 points. Point 2 is gen.U value 1 and gen.C value 0
    // with the first parameter slowest.
    ASSERT_EQ(study.Points.size(), 4u);
    EXPECT_EQ(study.Points[2].Values, (std::vector<double>{20000, 1e-7}));
    EXPECT_EQ(study.Points[2].JobId, "4711_3");
    EXPECT_EQ(study.Points[3].State, EPointState::Lost);
    for (const TStudyPoint& p : study.Points)
        EXPECT_EQ(p.Set, 0);
    // Formatting writes today's version. Reading that back must give the same points, job id and
    // states.
    const TStudyRead again = ParseStudy(FormatStudy(study));
    ASSERT_TRUE(again.Study) << again.Error;
    EXPECT_EQ(*again.Study, study);

    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // Starting from 1, the loop adds 500 more for 501 values. With the file's 2 values of the
    // other parameter, that makes the 1002 points the case expects.
    std::string manyValues = "vary\tgen.U\t1";
    for (int i = 1; i < 501; ++i)
        manyValues += ",1";
    const struct {
        const char* What;
        std::string Text;
        const char* Error;
    } cases[] = {
        {"the point count lies", replace("points\t4", "points\t3"),
         "line 7: the file says 3 points, its values make 4"},
        {"a value not of its index", replace("\n2\t20000\t1e-07", "\n2\t20001\t1e-07"),
         "line 11: the value '20001' is not gen.U of point 2 (20000)"},
        {"more points than allowed", replace("vary\tgen.U\t10000,20000", manyValues),
         "line 7: the values make 1002 points; at most 1000"},
        {"a set column", replace("\tjob\n", "\tjob\tset\n"), "line 8: expected the column names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TStudyRead bad = ParseStudy(c.Text);
        EXPECT_FALSE(bad.Study);
        EXPECT_NE(bad.Error.find(c.Error), std::string::npos) << bad.Error;
    }
}

// Points added to a study that exists come as a new set with their own values, up to four
// parameters; what cannot be added leaves the study as it was.
TEST(StudyFile, PointsAddedLaterAreANewSetThatReadsBack) {
    TStudy study =
        NewStudy("search", "model.cfg", 7,
                 {{"gen.U", {1e4, 2e4}}, {"gen.C", {1e-7}}, {"gen.L", {2e-6}}, {"gen.R", {0.01}}});
    ASSERT_EQ(study.Points.size(), 2u);
    // AddPoints returns "" on success. It appends the rows as set 1, with indexes following on
    // from the study's last point.
    ASSERT_EQ(AddPoints(study, {{1.5e4, 2e-7, 3e-6, 0.02}, {1.25e4, 1e-7, 2e-6, 0.015}}), "");
    ASSERT_EQ(study.Points.size(), 4u);
    EXPECT_EQ(study.Points[1].Set, 0);
    EXPECT_EQ(study.Points[2].Set, 1);
    EXPECT_EQ(study.Points[3].Index, 3);
    // The added point's changes list all four parameters, in the order they are varied.
    EXPECT_EQ(ChangesText(study.Points[3].Changes),
              "gen.U=12500 gen.C=1e-07 gen.L=2e-06 gen.R=0.015");
    const TStudyRead read = ParseStudy(FormatStudy(study));
    ASSERT_TRUE(read.Study) << read.Error;
    EXPECT_EQ(*read.Study, study);

    // The copy lets the last check show that each refused AddPoints call changed nothing.
    const TStudy before = study;
    // Three values for four parameters are refused, and the message gives the count.
    EXPECT_NE(AddPoints(study, {{1e4, 1e-7, 2e-6}}).find("3 values"), std::string::npos);
    EXPECT_NE(AddPoints(study, {{1e4, 1e-7, 2e-6, std::nan("")}}).find("not a finite"),
              std::string::npos);
    // 997 added to the 4 points already there make 1001, one past the limit.
    EXPECT_NE(AddPoints(study, std::vector<std::vector<double>>(997, {1e4, 1e-7, 2e-6, 0.01}))
                  .find("at most 1000 points"),
              std::string::npos);
    EXPECT_EQ(study, before);
}

// A cluster study keeps the sbatch options that choose where and how long its tasks run, in
// either form the words come in; anything else in that line could reach sbatch, so it makes the
// file damaged. A file without the line (older, or a study run here) reads as before.
TEST(StudyFile, KeepsOnlyTheSbatchOptionsThatPlaceTheTasks) {
    TStudy study = SampleStudy();
    // The options come in both forms: --name=value, or the name and its value as two words. --nice
    // stands alone. A value may hold a blank or a backslash.
    study.SbatchWords = {"--partition=short", "--time",    "01:00:00", "--nice",
                         "--gres=gpu:1",      "--account", "a b\\c"};
    const std::string text = FormatStudy(study);
    // The sbatch line sits between the hash and the first vary line. Its words are cut by tabs,
    // with the backslash escaped as \\.
    EXPECT_NE(text.find("\nhash\tfnv1a64:00f0e1d2c3b4a596\nsbatch\t--partition=short\t--time\t"
                        "01:00:00\t--nice\t--gres=gpu:1\t--account\ta b\\\\c\nvary\t"),
              std::string::npos)
        << text;
    const TStudyRead read = ParseStudy(text);
    ASSERT_TRUE(read.Study) << read.Error;
    EXPECT_EQ(*read.Study, study);
    // A study without sbatch words writes no sbatch line at all.
    EXPECT_EQ(FormatStudy(SampleStudy()).find("\nsbatch"), std::string::npos);

    const auto withLine = [&](const std::string& line) {
        std::string t = text;
        const std::size_t from = t.find("\nsbatch\t") + 1;
        return t.replace(from, t.find('\n', from) - from, line);
    };
    // A value may not be a word that starts an option, may not be empty and may not hold a line
    // end. --nice takes no separate word, so a following "5" is read as an option of its own and
    // refused.
    const struct {
        const char* What;
        std::string Line;
        const char* Error;
    } cases[] = {
        {"another option", "sbatch\t--partition=short\t--uid=0",
         "line 5: the sbatch option '--uid=0' is not one a study keeps"},
        {"a script to run", "sbatch\t--wrap=rm -rf ~", "'--wrap=rm -rf ~' is not one"},
        {"a short option", "sbatch\t-p\tshort", "'-p' is not one"},
        {"an option as a value", "sbatch\t--partition\t--uid=0",
         "'--partition' is not followed by its value"},
        {"no value", "sbatch\t--time", "'--time' is not followed by its value"},
        {"an empty value", "sbatch\t--qos=", "'--qos=' has no plain value"},
        {"a value with a line end", "sbatch\t--qos=a\\nb", "'--qos=a\nb' has no plain value"},
        {"nice's value as a word of its own", "sbatch\t--nice\t5", "'5' is not one"},
        {"an empty word", "sbatch\t--nice\t", "a damaged or empty sbatch option ''"},
        {"a damaged escape", "sbatch\t--qos=a\\q", "a damaged or empty sbatch option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TStudyRead bad = ParseStudy(withLine(c.Line));
        EXPECT_FALSE(bad.Study);
        EXPECT_NE(bad.Error.find(c.Error), std::string::npos) << bad.Error;
    }
}

// What a submission keeps of the user's words: the placing options, as --name=value.
TEST(StudyFile, KeptSbatchWordsOfTheUsersOptions) {
    const std::vector<std::string> user = {
        "-p",     "short",        "--mail-type=END", "--comment", "two words",
        "-Aproj", "--time",       "1:00:00",         "-c",        "4",
        "--nice", "--gres=gpu:1", "--mem",           "--uid=0",   "--wrap",
        "x",      "--qos=a\nb"};
    // The kept words are rewritten as --name=value. -p short, -Aproj and -c 4 become
    // --partition=short, --account=proj and --cpus-per-task=4. The other words in the list, and
    // the --qos value holding a line end, are dropped.
    const std::vector<std::string> kept = KeptSbatchWords(user);
    EXPECT_EQ(kept,
              (std::vector<std::string>{"--partition=short", "--account=proj", "--time=1:00:00",
                                        "--cpus-per-task=4", "--nice", "--gres=gpu:1"}));
    // What KeptSbatchWords gives must pass the same check the study file applies to its sbatch
    // line.
    EXPECT_EQ(SbatchWordsProblem(kept), "");
}
