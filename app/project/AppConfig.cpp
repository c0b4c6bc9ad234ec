#include "project/AppConfig.h"
#include "project/ProjectFileLayout.h"

#include "base/Cp1251.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <system_error>

using namespace Base;

namespace Project {

namespace fs = std::filesystem;
namespace L = ProjectFileLayout;

namespace {

void PutInt32(char* at, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::uint32_t GetUint32(const char* at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return u;
}

std::int32_t GetInt32(const char* at) {
    return static_cast<std::int32_t>(GetUint32(at));
}

// A fixed-width text field: the text in Windows-1251, cut so that a NUL always fits, the rest
// zero.
void PutText(char* at, std::size_t width, const std::string& utf8) {
    const std::string bytes = Utf8ToCp1251Field(utf8, width - 1);
    std::memset(at, 0, width);
    std::memcpy(at, bytes.data(), bytes.size());
}

void AppendInt32(std::string& out, std::int32_t value) {
    char b[4];
    PutInt32(b, value);
    out.append(b, 4);
}

// Hands out the bytes of a stream and knows how many it still holds, so that every count can be
// checked against the bytes behind it before anything is allocated.
class TByteSource {
public:
    explicit TByteSource(std::istream& in) : In(in) {
        const std::streampos start = in.tellg();
        in.seekg(0, std::ios::end);
        const std::streampos end = in.tellg();
        in.seekg(start);
        if (start != std::streampos(-1) && end != std::streampos(-1) && end >= start && in)
            Left = static_cast<std::uint64_t>(end - start);
    }

    std::uint64_t Remaining() const { return Left; }

    // Reads n bytes; false (and nothing read) when fewer are left.
    bool Read(char* to, std::size_t n) {
        if (n > Left) return false;
        In.read(to, static_cast<std::streamsize>(n));
        if (static_cast<std::size_t>(In.gcount()) != n) {
            Left = 0;
            return false;
        }
        Left -= n;
        return true;
    }

    bool Int32(std::int32_t& value) {
        char b[4];
        if (!Read(b, 4)) return false;
        value = GetInt32(b);
        return true;
    }

private:
    std::istream& In;
    std::uint64_t Left = 0;
};

TGraphParams DecodeGraphHeader(const char* h, std::size_t headerSize) {
    TGraphParams g;
    g.Top = GetInt32(h + L::TopOffset);
    g.Left = GetInt32(h + L::LeftOffset);
    g.Height = GetInt32(h + L::HeightOffset);
    g.Width = GetInt32(h + L::WidthOffset);
    g.Caption = Cp1251FieldToUtf8(h + L::CaptionOffset, L::CaptionWidth);
    // The earlier header holds only the start of the file name; the rest is empty.
    const std::size_t nameBytes =
        std::min(L::GraphFileNameWidth, headerSize - L::GraphFileNameOffset);
    g.FileName = Cp1251FieldToUtf8(h + L::GraphFileNameOffset, nameBytes);
    return g;
}

constexpr const char* ProjectExtension = ".kvpr";
constexpr std::size_t MaxFileNameBytes = 255;
// Far more damaged copies than anyone keeps; beyond them the save is refused.
constexpr int MaxDamagedCopies = 9999;

// Keeps the file `original` under the first free name of DamagedCopyName in `dir`: a second
// link to its bytes where the file system allows one (nothing is copied and nothing can be cut),
// else a copy written whole. `kept` gets the name used; a missing original keeps nothing.
Base::TFileWriteResult KeepDamagedFile(const std::string& original, const std::string& dir,
                                       const std::string& fileName, std::string& kept) {
    using Base::TFileWriteResult;
    struct stat st {};
    if (::stat(original.c_str(), &st) != 0)
        return errno == ENOENT ? TFileWriteResult() : TFileWriteResult::SystemError(errno);
    std::string bytes;
    bool read = false;
    for (int number = 1; number <= MaxDamagedCopies; ++number) {
        const std::string name = DamagedCopyName(fileName, number);
        const std::string candidate = dir.empty() ? name : dir + "/" + name;
        // Followed, a link names the file itself, so the copy keeps its bytes when the writer
        // later replaces the link's target.
        if (::linkat(AT_FDCWD, original.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            kept = candidate;
            return {};
        }
        if (errno == EEXIST) continue;
        struct stat taken {};
        if (::lstat(candidate.c_str(), &taken) == 0) continue;
        if (!read) {
            std::ifstream in(original, std::ios::binary);
            if (!in.is_open()) return TFileWriteResult::SystemError(errno ? errno : EIO);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (bytes.size() != static_cast<std::size_t>(st.st_size))
                return TFileWriteResult::SystemError(EIO);
            read = true;
        }
        const TFileWriteResult r = Base::WriteWholeFile(candidate, bytes);
        if (r) kept = candidate;
        return r;
    }
    return TFileWriteResult::SystemError(EEXIST);
}

} // namespace

std::string DamagedCopyName(const std::string& projectFileName, int number) {
    std::string stem = projectFileName;
    const std::size_t ext = std::strlen(ProjectExtension);
    if (stem.size() > ext && stem.compare(stem.size() - ext, ext, ProjectExtension) == 0)
        stem.resize(stem.size() - ext);
    const std::string suffix =
        (number <= 1 ? std::string(".damaged") : ".damaged-" + std::to_string(number)) +
        ProjectExtension;
    const std::size_t room = MaxFileNameBytes - suffix.size();
    return Base::CutUtf8(stem, room) + suffix;
}

std::string TAppConfig::PartialLoadText() const {
    if (!LoadedInPart) return {};
    const std::string head = "Проект загружен не полностью: ";
    const TLoadCounts& c = LoadCounts;
    if (c.GraphsAnnounced < 0) return head + "число графиков не прочитано";
    if (c.GraphsRead < c.GraphsAnnounced)
        return head + "прочитано графиков " + std::to_string(c.GraphsRead) + " из " +
               std::to_string(c.GraphsAnnounced);
    if (c.CalcsAnnounced < 0) return head + "число расчетов не прочитано";
    return head + "прочитано расчетов " + std::to_string(c.CalcsRead) + " из " +
           std::to_string(c.CalcsAnnounced);
}

std::string TAppConfig::FullFileName() const {
    return Path.empty() ? FileName : Path + "/" + FileName;
}

bool TAppConfig::SaveToStream(std::ostream& out) const {
    std::string bytes;
    AppendInt32(bytes, Magic);
    char name[L::NameWidth];
    PutText(name, L::NameWidth, ProjectName);
    bytes.append(name, L::NameWidth);

    AppendInt32(bytes, static_cast<std::int32_t>(Graphs.size()));
    for (const auto& [id, g] : Graphs) {
        AppendInt32(bytes, id);
        char h[L::GraphHeaderSize] = {}; // the padding stays zero
        PutInt32(h + L::TopOffset, g.Top);
        PutInt32(h + L::LeftOffset, g.Left);
        PutInt32(h + L::HeightOffset, g.Height);
        PutInt32(h + L::WidthOffset, g.Width);
        PutText(h + L::CaptionOffset, L::CaptionWidth, g.Caption);
        PutText(h + L::GraphFileNameOffset, L::GraphFileNameWidth, g.FileName);
        bytes.append(h, L::GraphHeaderSize);
        AppendInt32(bytes, static_cast<std::int32_t>(g.Curves.size()));
        for (const TCurveParams& c : g.Curves) {
            char r[L::CurveRecordSize];
            PutInt32(r + L::CurveKeyOffset, c.Key);
            PutText(r + L::CurveNameOffset, L::CurveNameWidth, c.Name);
            bytes.append(r, L::CurveRecordSize);
        }
    }

    AppendInt32(bytes, static_cast<std::int32_t>(Calcs.size()));
    for (const auto& [id, c] : Calcs) {
        AppendInt32(bytes, id);
        bytes.append(c.Text.data(), c.Text.size());
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

Base::TFileWriteResult TAppConfig::SaveToFile() {
    std::error_code ec;
    // A directory that cannot be made shows in the writer's reason for the file.
    if (!Path.empty() && !fs::is_directory(Path, ec)) fs::create_directory(Path, ec);
    const std::string target = FullFileName();
    if (DamagedFileToKeep) {
        // The loss of what could not be read becomes final with this save: its remains stay.
        if (auto kept = KeepDamagedFile(target, Path, FileName, DamagedCopy); !kept) return kept;
        DamagedFileToKeep = false;
    }
    std::ostringstream out(std::ios::binary);
    SaveToStream(out);
    const Base::TFileWriteResult written = Base::WriteWholeFile(target, out.view());
    if (!written) return written;
    Saved = 1;
    Opened = true;
    return written;
}

int TAppConfig::LoadFromStream(std::istream& in) {
    TByteSource src(in);
    std::int32_t magic = 0;
    if (!src.Int32(magic) || (magic != Magic && magic != EarlierMagic)) return ProjectFileWrongType;
    const bool earlier = magic == EarlierMagic;
    const std::size_t headerSize = earlier ? L::EarlierGraphHeaderSize : L::GraphHeaderSize;
    const std::size_t calcWidth = earlier ? L::EarlierCalcTextWidth : L::CalcTextWidth;

    char name[L::NameWidth];
    if (!src.Read(name, L::NameWidth)) return ProjectFileWrongType;
    ProjectName = Cp1251FieldToUtf8(name, L::NameWidth);

    // From here on the file is a project file. An entry that the remaining bytes cannot hold in
    // full (a file cut short, or a count that announces more than the file holds) ends the
    // reading: the entries before it stay loaded, it and everything after it are dropped.
    LoadCounts = {-1, 0, -1, 0};
    DamagedCopy.clear();
    const auto entries = [&]() -> bool {
        std::int32_t graphCount = 0;
        if (!src.Int32(graphCount)) return false;
        LoadCounts.GraphsAnnounced = graphCount;
        for (std::int32_t i = 0; i < graphCount; ++i) {
            if (src.Remaining() < L::MinGraphEntrySize(headerSize)) return false;
            std::int32_t id = 0;
            char h[L::GraphHeaderSize] = {};
            src.Int32(id);
            src.Read(h, headerSize);
            TGraphParams g = DecodeGraphHeader(h, headerSize);
            char countBytes[4];
            src.Read(countBytes, 4);
            const std::uint32_t curveCount = GetUint32(countBytes);
            if (curveCount > src.Remaining() / L::CurveRecordSize) return false;
            g.Curves.reserve(curveCount);
            for (std::uint32_t k = 0; k < curveCount; ++k) {
                char r[L::CurveRecordSize];
                src.Read(r, L::CurveRecordSize);
                g.Curves.push_back({GetInt32(r + L::CurveKeyOffset),
                                    Cp1251FieldToUtf8(r + L::CurveNameOffset, L::CurveNameWidth)});
            }
            Graphs[id] = std::move(g);
            ++LoadCounts.GraphsRead;
        }
        std::int32_t calcCount = 0;
        if (!src.Int32(calcCount)) return false;
        LoadCounts.CalcsAnnounced = calcCount;
        for (std::int32_t i = 0; i < calcCount; ++i) {
            if (src.Remaining() < L::IntSize + calcWidth) return false;
            std::int32_t id = 0;
            src.Int32(id);
            TCalcParams c; // the part an earlier record does not supply stays zero
            src.Read(c.Text.data(), calcWidth);
            Calcs[id] = c;
            ++LoadCounts.CalcsRead;
        }
        return true;
    };
    LoadedInPart = !entries();
    DamagedFileToKeep = LoadedInPart;
    Saved = 1;
    Opened = true;
    return ProjectLoaded;
}

int TAppConfig::LoadFromFile(const std::string& fileName) {
    if (!fileName.empty()) {
        const std::size_t slash = fileName.rfind('/');
        Path = slash == std::string::npos ? std::string() : fileName.substr(0, slash);
        FileName = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    }
    const std::string name = fileName.empty() ? FullFileName() : fileName;
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) return ProjectFileMissing;
    std::ifstream in(name, std::ios::binary);
    if (!in.is_open()) return ProjectFileMissing;
    return LoadFromStream(in);
}

Base::TFileWriteResult TAppConfig::CreateNew(const std::string& name, const std::string& dir,
                                             const std::string& fileName) {
    Clear();
    ProjectName = name;
    Path = dir;
    FileName = fileName;
    return SaveToFile();
}

TFolderProject ProvideFolderProject(const std::string& dir) {
    TFolderProject p;
    std::error_code ec;
    fs::path folder = fs::absolute(dir, ec).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path(); // "dir/" and "dir/."
    // A folder that cannot be listed may hold a project file: nothing is written then.
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.size() > 5 && name[0] != '.' && name.ends_with(ProjectExtension) &&
            it->is_regular_file(typeError)) {
            p.File = it->path().string();
            return p;
        }
    }
    if (ec) return p;
    std::string name = folder.filename().string();
    if (name.empty()) name = "project"; // the root: a ".kvpr" of no name would be hidden
    TAppConfig config;
    p.Written = true;
    p.Result = config.CreateNew(name, folder.string(), name + ProjectExtension);
    p.File = config.FullFileName();
    return p;
}

void TAppConfig::Clear() {
    Calcs.clear();
    Graphs.clear();
    LoadedInPart = false;
    LoadCounts = {};
    DamagedFileToKeep = false;
    DamagedCopy.clear();
    Saved = 1;
    Opened = false;
}

void TAppConfig::AddGraph(std::int32_t graphId, const TGraphParams& graph) {
    Saved = 0;
    Graphs[graphId] = graph;
}

void TAppConfig::AddCurve(std::int32_t graphId, const TCurveParams& curve) {
    Saved = 0;
    Graphs[graphId].Curves.push_back(curve);
}

void TAppConfig::AddCurve(std::int32_t graphId, std::int32_t key, std::string_view name) {
    AddCurve(graphId, TCurveParams{key, std::string(name)});
}

bool TAppConfig::DeleteCurve(std::int32_t graphId, std::int32_t key) {
    const auto g = Graphs.find(graphId);
    if (g == Graphs.end()) return false;
    TCurveList& curves = g->second.Curves;
    const auto c = std::find_if(curves.begin(), curves.end(),
                                [key](const TCurveParams& p) { return p.Key == key; });
    if (c == curves.end()) return false;
    curves.erase(c);
    Saved = 0;
    return true;
}

void TAppConfig::DeleteGraph(std::int32_t graphId) {
    if (Graphs.erase(graphId) > 0) Saved = 0;
}

void TAppConfig::ClearGraphs() {
    Saved = 0;
    Graphs.clear();
}

std::int32_t TAppConfig::NewGraphId() const {
    // Ids read from a file may be negative; they take no place among the ids a window can get.
    std::int32_t next = 0;
    for (auto it = Graphs.lower_bound(0); it != Graphs.end(); ++it) {
        if (it->first > next) break;
        ++next;
    }
    return next;
}

bool TAppConfig::HasCurve(std::string_view name) const {
    for (const auto& [id, g] : Graphs)
        for (const TCurveParams& c : g.Curves)
            if (c.Name == name) return true;
    return false;
}

} // namespace Project
