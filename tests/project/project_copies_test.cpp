// What keeps two copies of the program on one project from losing each other's work, without
// widgets: the project lock (fresh, stale, foreign, damaged), the ledger of files as this copy
// last saw them, and the merge of the two copies' graph records.
#include "project/DiskLedger.h"
#include "project/GraphMerge.h"
#include "project/ProjectLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace Project;
namespace fs = std::filesystem;

namespace {

// Makes a new private directory under the system temporary directory and removes it with
// everything in it on destruction. Removal errors go into the error_code and are dropped.
class TScratchDir {
public:
    TScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "kelvaro-copies-XXXXXX").string();
        // mkdtemp rewrites the X's of pattern in place, so pattern then holds the created name. If
        // mkdtemp fails, Path stays empty.
        Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TScratchDir() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    // Joins a name to the directory with one slash: Path "/tmp/d" and "g.gdt" give "/tmp/d/g.gdt".
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    // The temporary ofstream is flushed and closed at the end of the statement, so the file is
    // complete before the next read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The id of a process that has just ended.
pid_t DeadPid() {
    // The child exits at once and waitpid reaps it, so the returned id names no running process
    // unless the system hands it out again.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A lock record with the given host, process id and start time. The remaining three fields are
// fixed, so FormatLock gives the same text on every call.
TLockInfo Lock(std::string host, std::int64_t pid, std::uint64_t start) {
    return {std::move(host), pid, start, "ivan", 1706756640, "0123456789abcdef0123456789abcdef"};
}

// The order of directory entries is unspecified, so this list is only compared where a single name
// is expected.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(ProjectLock, FreshLockNamesThisCopyAndTellsTwoWindowsOfOneProcessApart) {
    TScratchDir dir;
    TProjectLock first;
    ASSERT_EQ(first.Acquire(dir.Path), TLockResult::Taken);
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{LockFileName}); // nothing else left
    // The file must parse back to exactly the record the holder keeps in memory.
    const std::optional<TLockInfo> onDisk = ParseLock(ReadAll(dir / LockFileName));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, first.Mine());
    EXPECT_EQ(onDisk->Host, TProjectLock::HostName());
    EXPECT_EQ(onDisk->Pid, getpid());
    EXPECT_NE(onDisk->StartTime, 0u);
    EXPECT_EQ(onDisk->Token.size(), 32u);
    // The stamped time must lie within five seconds of now.
    EXPECT_LE(std::abs(onDisk->Time - static_cast<std::int64_t>(std::time(nullptr))), 5);

    // A second window of this process: same process id, another token.
    TProjectLock second;
    // The tokens differ, so the second lock sees the first as a live holder even though the
    // process id is its own.
    ASSERT_EQ(second.Acquire(dir.Path), TLockResult::HeldByOther);
    EXPECT_FALSE(second.Held());
    ASSERT_TRUE(second.Holder());
    EXPECT_EQ(*second.Holder(), first.Mine());
    // Releasing a lock that was never taken must leave the holder's file in place.
    second.Release();
    EXPECT_TRUE(fs::exists(dir / LockFileName));

    first.Release();
    EXPECT_FALSE(fs::exists(dir / LockFileName));
    // Once the file is gone, the same object can take the lock.
    EXPECT_EQ(second.Acquire(dir.Path), TLockResult::Taken);
}

TEST(ProjectLock, StaleAndDamagedLocksAreTakenOverAndLiveOrForeignOnesHold) {
    const std::string host = TProjectLock::HostName();
    // The start time of this process. It builds one lock that looks alive and one whose id seems
    // reused, with start + 1.
    const std::uint64_t myStart = ProcessStartTime(getpid()).value_or(0);
    ASSERT_NE(myStart, 0u);
    struct TCase {
        const char* what;
        std::string text;
        TLockResult expected;
    };
    // A lock of this host is taken over once its process is gone or its start time differs. A lock
    // of another host is left held, as its process cannot be checked here. Any file that fails to
    // parse is taken over: empty, garbage, a missing token, a bad or oversized pid, a repeated
    // key, a control byte, or more than MaxLockFileBytes.
    const std::vector<TCase> cases = {
        {"this host, process gone", FormatLock(Lock(host, DeadPid(), 12345)), TLockResult::Taken},
        {"this host, id reused by another process", FormatLock(Lock(host, getpid(), myStart + 1)),
         TLockResult::Taken},
        {"this host, live process", FormatLock(Lock(host, getpid(), myStart)),
         TLockResult::HeldByOther},
        {"another host, its process not seen here", FormatLock(Lock("far.example", DeadPid(), 1)),
         TLockResult::HeldByOther},
        {"empty file", "", TLockResult::Taken},
        {"garbage", "\x01\x02 not a lock \xff", TLockResult::Taken},
        {"no token", "host=" + host + "\npid=1\nstart=1\nuser=u\ntime=1\n", TLockResult::Taken},
        {"pid not a number", "host=far\npid=12a\nstart=1\nuser=u\ntime=1\ntoken=0123456789abcdef\n",
         TLockResult::Taken},
        {"pid out of range",
         "host=far\npid=99999999999\nstart=1\nuser=u\ntime=1\ntoken=0123456789abcdef\n",
         TLockResult::Taken},
        {"a key twice",
         "host=far\nhost=far\npid=1\nstart=1\nuser=u\ntime=1\ntoken=0123456789abcdef\n",
         TLockResult::Taken},
        {"control byte in the user",
         "host=far\npid=1\nstart=1\nuser=u\x1b[2J\ntime=1\ntoken=0123456789abcdef\n",
         TLockResult::Taken},
        {"far too long", FormatLock(Lock("far", 1, 1)) + std::string(MaxLockFileBytes, 'x'),
         TLockResult::Taken},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchDir dir;
        WriteAll(dir / LockFileName, c.text);
        TProjectLock lock;
        EXPECT_EQ(lock.Acquire(dir.Path), c.expected);
        const std::string now = ReadAll(dir / LockFileName);
        // A takeover replaces the file with this lock's own record.
        if (c.expected == TLockResult::Taken) {
            EXPECT_EQ(ParseLock(now), lock.Mine());
        } else {
            EXPECT_EQ(now, c.text); // the holder's lock is left as it is
            // The holder read back formats to the same text byte for byte, so parsing loses
            // nothing.
            EXPECT_EQ(FormatLock(*lock.Holder()), c.text);
        }
    }
}

TEST(ProjectLock, ReleaseRemovesOnlyALockThatIsStillOurs) {
    TScratchDir dir;
    TProjectLock lock;
    ASSERT_EQ(lock.Acquire(dir.Path), TLockResult::Taken);
    // Another copy took the project over meanwhile (after thinking ours stale).
    const std::string theirs = FormatLock(Lock("far.example", 1, 1));
    // Another copy's record overwrites ours, as a takeover by that copy would.
    WriteAll(dir / LockFileName, theirs);
    lock.Release();
    // Release sees that the record on disk is not its own and leaves the file alone.
    EXPECT_EQ(ReadAll(dir / LockFileName), theirs);
}

TEST(ProjectLock, StartTimesAndTheHolderText) {
    const std::optional<std::uint64_t> mine = ProcessStartTime(getpid());
    ASSERT_TRUE(mine);
    int pipeFds[2];
    // The pipe keeps the child alive until its start time has been read. The child blocks in read
    // until the parent closes the write end, which gives end-of-file.
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        char c;
        close(pipeFds[1]);
        (void)!read(pipeFds[0], &c, 1); // waits until the parent closes its end
        _exit(0);
    }
    close(pipeFds[0]);
    const std::optional<std::uint64_t> childStart = ProcessStartTime(child);
    close(pipeFds[1]);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(childStart);
    // The child started after this process, so its start time is not smaller.
    EXPECT_GE(*childStart, *mine);
    // A reaped child has no start time, and neither has process id 0.
    EXPECT_FALSE(ProcessStartTime(child));
    EXPECT_FALSE(ProcessStartTime(0));

    // LockHolderText depends on the local time zone. TZ is pinned to UTC for a fixed text and then
    // restored, or unset if it had no value. tzset runs after each change so the C library rereads
    // it.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LockHolderText(Lock("pc7", 1, 1)), "ivan@pc7, с 01.02.2024 03:04");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DiskLedger, KnowsWhichFilesAreAsThisCopyLastSawThem) {
    // The empty input gives the FNV-1a 64-bit offset basis.
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
    // The second argument continues a hash, so hashing in two pieces equals hashing the whole.
    EXPECT_EQ(Fnv1a64("bar", Fnv1a64("foo")), Fnv1a64("foobar"));

    TScratchDir dir;
    const std::string file = dir / "g.gdt";
    WriteAll(file, "graph one");
    TDiskLedger ledger;
    // A file never remembered is Unknown and may not be overwritten.
    EXPECT_EQ(ledger.State(file), TDiskState::Unknown);
    EXPECT_FALSE(ledger.MayOverwrite(file));

    ASSERT_TRUE(ledger.RememberFile(file));
    // Two spellings of one path share one entry.
    EXPECT_EQ(ledger.State(dir.Path + "/./g.gdt"), TDiskState::Unchanged); // one file, two names
    EXPECT_TRUE(ledger.MayOverwrite(file));

    // The length is unchanged, so the check must look at the bytes themselves.
    WriteAll(file, "graph 1ne"); // same size, other bytes
    EXPECT_EQ(ledger.State(file), TDiskState::Changed);
    EXPECT_FALSE(ledger.MayOverwrite(file));
    WriteAll(file, "graph one");
    EXPECT_EQ(ledger.State(file), TDiskState::Unchanged);

    // Remember with a stamp records bytes that have not reached the disk yet. The file still holds
    // the old text, so it reads Changed until those bytes are written.
    ledger.Remember(file, StampOf("what was handed to the writer"));
    EXPECT_EQ(ledger.State(file), TDiskState::Changed);
    WriteAll(file, "what was handed to the writer");
    EXPECT_EQ(ledger.State(file), TDiskState::Unchanged);

    fs::remove(file);
    // A removed file is Missing and may be overwritten. RememberFile on it fails and drops the
    // entry, which leaves Unknown.
    EXPECT_EQ(ledger.State(file), TDiskState::Missing);
    EXPECT_TRUE(ledger.MayOverwrite(file));
    EXPECT_FALSE(ledger.RememberFile(file));
    EXPECT_EQ(ledger.State(file), TDiskState::Unknown);

    WriteAll(file, "x");
    ledger.RememberFile(file);
    // Clear forgets every entry.
    ledger.Clear();
    EXPECT_EQ(ledger.State(file), TDiskState::Unknown);
}

namespace {

// One graph with a single curve keyed 0. The file name defaults to the caption plus ".gdt".
TGraphParams Graph(const std::string& caption, const std::string& curve,
                   std::string file = std::string()) {
    TGraphParams g;
    g.Caption = caption;
    g.FileName = file.empty() ? caption + ".gdt" : file;
    g.Curves.push_back({0, curve});
    return g;
}

// File names are the caption plus ".gdt". FileExists answers from the set it was given, copied
// into the lambda.
TGraphNaming Naming(std::set<std::string> onDisk = {}) {
    TGraphNaming n;
    n.FileNameFor = [](const std::string& caption) { return caption + ".gdt"; };
    n.FileExists = [onDisk](const std::string& name) { return onDisk.count(name) > 0; };
    return n;
}

} // namespace

TEST(GraphMerge, TheOtherCopysNewGraphsStayAndThisCopysMoveOutOfTheirWay) {
    // Both copies made a graph 0 of the same calculation since the project was opened.
    const TGraphMap base;
    const TGraphMap theirs{{0, Graph("[c1] Graph 0", "IGit")}};
    const TGraphMap ours{{0, Graph("[c1] Graph 0", "PCh")}};
    // Both copies created a graph 0 over an empty base. The other copy's keeps id 0, and this
    // copy's moves to id 1 with its caption and file renamed.
    TGraphMerge m = MergeGraphs(base, ours, theirs, Naming({"[c1] Graph 0.gdt"}));
    EXPECT_EQ(m.Graphs.at(0), theirs.at(0));
    EXPECT_EQ(m.Graphs.at(1).Caption, "[c1] Graph 1");
    EXPECT_EQ(m.Graphs.at(1).FileName, "[c1] Graph 1.gdt");
    EXPECT_EQ(m.Graphs.at(1).Curves, ours.at(0).Curves);
    // TheirIds and TheirCaptions list what was taken from the other copy. Renumbered maps each
    // moved id of this copy to its new one.
    EXPECT_EQ(m.TheirIds, std::vector<std::int32_t>{0});
    EXPECT_EQ(m.TheirCaptions, std::vector<std::string>{"[c1] Graph 0"});
    EXPECT_EQ(m.Renumbered, (std::map<std::int32_t, std::int32_t>{{0, 1}}));

    // A file of the new name left on disk by some earlier graph is not taken over.
    m = MergeGraphs(base, ours, theirs, Naming({"[c1] Graph 0.gdt", "[c1] Graph 1.gdt"}));
    // "[c1] Graph 1.gdt" is also on disk, so the new name gains "-2" before the extension.
    EXPECT_EQ(m.Graphs.at(1).FileName, "[c1] Graph 1-2.gdt");

    // New ids skip the ids of this copy's other graphs.
    const TGraphMap theirs2{{0, Graph("[a] Graph 0", "x")}, {1, Graph("[a] Graph 1", "y")}};
    const TGraphMap ours2{{0, Graph("[b] Graph 0", "p")}, {2, Graph("[b] Graph 2", "q")}};
    m = MergeGraphs(base, ours2, theirs2, Naming());
    // Ids 0 and 1 are the other copy's and 2 is this copy's, so this copy's graph 0 moves to 3,
    // the smallest id free in both.
    EXPECT_EQ(m.Renumbered, (std::map<std::int32_t, std::int32_t>{{0, 3}}));
    EXPECT_EQ(m.Graphs.size(), 4u);
    EXPECT_EQ(m.Graphs.at(3).Caption, "[b] Graph 3");
    EXPECT_EQ(m.Graphs.at(2), ours2.at(2));

    // A graph of this copy that keeps its id but whose file name the other's graph took.
    const TGraphMap theirs3{{5, Graph("other", "x", "same.gdt")}};
    const TGraphMap ours3{{2, Graph("mine", "p", "same.gdt")}};
    // The ids differ, so nothing is renumbered. The clash on "same.gdt" goes to the other copy's
    // graph, and this copy's gets "-2".
    m = MergeGraphs(base, ours3, theirs3, Naming({"same.gdt"}));
    EXPECT_EQ(m.Graphs.at(5).FileName, "same.gdt");
    EXPECT_EQ(m.Graphs.at(2).FileName, "same-2.gdt");
    EXPECT_TRUE(m.Renumbered.empty());
}

TEST(GraphMerge, GraphsTheOtherCopyLeftAloneFollowThisCopy) {
    const TGraphParams g0 = Graph("[c1] Graph 0", "IGit");
    TGraphParams g0TheirEdit = g0;
    g0TheirEdit.Curves.push_back({1, "UzGit"});
    TGraphParams g0OurEdit = g0;
    g0OurEdit.Top = 40;
    const TGraphParams g1 = Graph("[c1] Graph 1", "PCh");
    TGraphParams g1Moved = g1;
    g1Moved.Left = 70;

    // Closed here, untouched there: stays closed. Changed there, closed here: the change is
    // the other copy's graph and stays. Changed on both: this copy's wins.
    struct TCase {
        const char* what;
        TGraphMap ours, theirs, expected;
        std::vector<std::string> theirCaptions;
    };
    const std::vector<TCase> cases = {
        {"closed here", {}, {{0, g0}}, {}, {}},
        {"changed there, closed here",
         {},
         {{0, g0TheirEdit}},
         {{0, g0TheirEdit}},
         {"[c1] Graph 0"}},
        {"changed on both", {{0, g0OurEdit}}, {{0, g0TheirEdit}}, {{0, g0OurEdit}}, {}},
        {"closed there, kept here", {{0, g0}}, {}, {{0, g0}}, {}},
        {"taken in here before, moved since",
         {{0, g0}, {1, g1Moved}},
         {{0, g0}, {1, g1}},
         {{0, g0}, {1, g1Moved}},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case merges against a base that holds g0 alone as id 0.
        const TGraphMerge m = MergeGraphs({{0, g0}}, c.ours, c.theirs, Naming());
        EXPECT_EQ(m.Graphs, c.expected);
        EXPECT_EQ(m.TheirCaptions, c.theirCaptions);
        EXPECT_TRUE(m.Renumbered.empty());
    }

    // Only "Graph <old id>" is rewritten to the new id. Captions that do not carry the old id stay
    // as they are.
    EXPECT_EQ(RenumberedCaption("[c] Graph 10", 10, 2), "[c] Graph 2");
    EXPECT_EQ(RenumberedCaption(" Graph 0", 0, 1), " Graph 1");
    EXPECT_EQ(RenumberedCaption("[c] Graph 1", 10, 2), "[c] Graph 1");
    EXPECT_EQ(RenumberedCaption("my plot", 0, 1), "my plot");
}
