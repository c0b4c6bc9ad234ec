// The open project: its name, where its file lies, the graphs that were open when it was saved,
// and the calculation records its file carries. The main window owns one for the program's whole
// life; opening and closing a project fill and empty that one object.
//
// Texts are UTF-8 in memory and Windows-1251 in fixed-width fields of the project file. A text
// longer than its field is cut to the field less its NUL (99 bytes for names and captions, 254
// for file names), always on a character boundary; a character with no Windows-1251 form is
// written as '?'.
#pragma once

#include "base/FileWriter.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Project {

// One curve of a graph: its key in the graph window's plot and the column name it was made from
// (or the legend of a curve copied in from another graph).
struct TCurveParams {
    std::int32_t Key = 0;
    std::string Name;
    bool operator==(const TCurveParams&) const = default;
};

// The curves of a graph in the order they were added.
using TCurveList = std::vector<TCurveParams>;

// One graph window of the project. The geometry is meaningful once the graph has been saved.
struct TGraphParams {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::string Caption;
    std::string FileName; // the graph data file, relative to the project directory
    TCurveList Curves;
    bool operator==(const TGraphParams&) const = default;
};

// A calculation record as the project file delivered it: kept byte for byte and written back
// unchanged; the program makes none of its own.
struct TCalcParams {
    std::array<char, 255> Text{};
    bool operator==(const TCalcParams&) const = default;
};

using TGraphMap = std::map<std::int32_t, TGraphParams>;
using TCalcMap = std::map<std::int32_t, TCalcParams>;

// Results of TAppConfig::LoadFromFile.
enum TProjectLoadResult : int {
    ProjectLoaded = 0,       // loaded (perhaps only in part: see LoadedInPart)
    ProjectFileMissing = 1,  // no such file, or it cannot be opened
    ProjectFileWrongType = 2 // not a project file: nothing was changed but Path and FileName
};

// How far the last load got: what the counts of the file announced, and how many entries were
// read. A count that could not be read at all is -1.
struct TLoadCounts {
    std::int32_t GraphsAnnounced = 0;
    std::int32_t GraphsRead = 0;
    std::int32_t CalcsAnnounced = 0;
    std::int32_t CalcsRead = 0;
    bool operator==(const TLoadCounts&) const = default;
};

// The name under which the remains of a damaged project file are kept beside it: "<name>
// .damaged.kvpr" for number 1, "<name>.damaged-<number>.kvpr" after it (the ".kvpr" of the
// project file's name is replaced; <name> is cut on a character boundary so that the whole fits
// a directory entry of 255 bytes).
std::string DamagedCopyName(const std::string& projectFileName, int number);

class TAppConfig {
public:
    // The project file's magic numbers: the current format, and the earlier one (read only).
    static constexpr std::int32_t Magic = 1711407;
    static constexpr std::int32_t EarlierMagic = 1711391;

    int Saved = 1; // 1: no change since the last save, load or clear
    // The save state as the windows change it: a change the project's files do not hold yet
    // (a graph opened, closed or changed, a write that failed), or files that hold it all.
    void MarkChanged() { Saved = 0; }
    void MarkSaved() { Saved = 1; }
    bool IsSaved() const { return Saved == 1; }
    std::string ProjectName; // shown in the status bar; at most 99 characters in the file
    std::string FileName;    // the project file's name, without directory
    std::string Path;        // the project directory
    TCalcMap Calcs;
    TGraphMap Graphs;
    bool Opened = false; // a project is open
    // The last successful load stopped at a damaged or cut-off entry: the entries before it
    // were loaded, it and everything after it were not.
    bool LoadedInPart = false;
    TLoadCounts LoadCounts;
    // The file on disk is the damaged one that was loaded in part: the next save keeps it first.
    bool DamagedFileToKeep = false;
    // Where the first save after a load in part kept the damaged file ("" when none was kept).
    std::string DamagedCopy;

    // Path, "/" and FileName (FileName alone when Path is empty).
    std::string FullFileName() const;

    // Writes the project file (creating the directory Path if it is missing, one level), whole
    // or not at all (Base::WriteWholeFile): a failed save leaves the previous file as it was.
    // After a load in part, the damaged file is first kept beside it (DamagedCopyName) and the
    // save fails, writing nothing, when that cannot be done. Sets Saved = 1 and Opened = true
    // when every byte reached the disk; changes nothing else and tells the reason otherwise.
    Base::TFileWriteResult SaveToFile();

    // The new, empty project of Файл → Новый: Clear, then named `name`, placed in `dir` as
    // `fileName` and saved (SaveToFile). After a failed save it stays cleared and not opened.
    Base::TFileWriteResult CreateNew(const std::string& name, const std::string& dir,
                                     const std::string& fileName);

    // The user's message for a load in part, e.g. "Проект загружен не полностью: прочитано
    // графиков 2 из 5"; empty after a whole load.
    std::string PartialLoadText() const;

    // Reads a project file (an empty name means FullFileName()). A given name first sets Path
    // and FileName, even when the load then fails. Returns a TProjectLoadResult. Does not empty
    // Graphs and Calcs first: the caller clears the project before it loads another.
    int LoadFromFile(const std::string& fileName = std::string());

    // The same on streams, for tests and tools. LoadFromStream returns ProjectLoaded or
    // ProjectFileWrongType and touches neither Path nor FileName; SaveToStream writes the bytes
    // only (no state changes) and returns false when the stream failed.
    int LoadFromStream(std::istream& in);
    bool SaveToStream(std::ostream& out) const;

    // Empties Graphs and Calcs and forgets how the last load went; Saved = 1, Opened = false.
    // Name, file name and path stay.
    void Clear();

    // Graph records; every change sets Saved = 0.
    void AddGraph(std::int32_t graphId, const TGraphParams& graph); // replaces or creates
    void AddCurve(std::int32_t graphId, const TCurveParams& curve); // creates the graph if absent
    void AddCurve(std::int32_t graphId, std::int32_t key, std::string_view name);
    // Removes the first curve with that key from that graph; false (nothing changed) when
    // either is not found.
    bool DeleteCurve(std::int32_t graphId, std::int32_t key);
    void DeleteGraph(std::int32_t graphId); // an unknown id changes nothing (Saved included)
    void ClearGraphs();

    // The smallest non-negative id that no graph has.
    std::int32_t NewGraphId() const;
    // Some curve of some graph has exactly this name (case-sensitive).
    bool HasCurve(std::string_view name) const;
};

// A folder that the runner fills with calculations or studies becomes a project that the program
// opens: a folder with a project file (any "*.kvpr") keeps it; one without gets
// "<folder name>.kvpr", an empty project named after the folder, written as Файл → Новый writes
// it (TAppConfig::CreateNew).
//     const TFolderProject p = ProvideFolderProject(dir);
//     if (!p.Result) warn("cannot write " + p.File + ": " + p.Result.Reason());
struct TFolderProject {
    std::string File;              // the folder's project file, found or written; empty when
                                   // the folder could not be listed (nothing is written then)
    bool Written = false;          // the folder had none: File was written now (or tried)
    Base::TFileWriteResult Result; // of that write
};
TFolderProject ProvideFolderProject(const std::string& dir);

} // namespace Project
