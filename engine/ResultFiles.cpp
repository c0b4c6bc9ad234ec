#include "engine/ResultFiles.h"

#include "engine/NumberFormat.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Engine {

const char* const ResultTableNames[TableCount] = {
    "301_ElectricParams.dat", "302_ChannelParams.dat", "303_PressureParams.dat",
    "304_EnergyParams.dat",   "305_EnergyParams2.dat", "307_MatParams_mid.dat",
    "314_PuzirParams.dat",    "315_tWavetoBorder.dat",
};

namespace {

struct TTableHeader {
    int Count;
    const char* Names[10];
    const char* Units[10];
};

const TTableHeader TableHeaders[TableCount] = {
    {9,
     {"t", "rCh", "IGit", "UzGit", "ULGit", "UrCh", "WrGit", "dWdTch", "Wch"},
     {"mks", "Ohm", "kA", "kV", "kV", "kV", "kJ", "kJ", "kJ"}},
    {10,
     {"t", "RaCh", "LCh", "PCh", "RABch", "Wch/Vch ", "Ragr1", "Ragr2", "TwireExpl", "WwireExpl"},
     {"mks", "mm", "mkH", "MPa", "kJ", "kJ/cm3", "mm", "mm", "mks", "J"}},
    {6, {"t", "PCh", "PgrCh", "PgrM", "sig1", "sig2"}, {"mks", "MPa", "MPa", "MPa", "MPa", "MPa"}},
    {6, {"t", "WrGit", "Wch", "RABch", "WPl", "Wizl"}, {"mks", "kJ", "kJ", "kJ", "kJ", "kJ"}},
    {6, {"t", "Wrgit_n", "WCh_n", "RABch_n", "WPl_n", "Wizl_n"}, {"mks", "%", "%", "%", "%", "%"}},
    {4, {"t", "sig1", "sig2", "R"}, {"mks", "MPa", "MPa", "mm"}},
    {6, {"t", "Rpuz", "Ppuz", "H", "dvdt", "drdt"}, {"mks", "mm", "MPa", "!!!", "m/c^2", "m/c"}},
    {3, {"R", "P(sig)", "t"}, {" mm", "MPa", "mks"}},
};

// One line of right-aligned text fields; false when the stream refused it.
bool WriteTextLine(std::FILE* f, const char* const* fields, int count, int width) {
    bool ok = true;
    for (int i = 0; i < count; ++i)
        ok = std::fprintf(f, "%*s", width, fields[i]) >= 0 && ok;
    return std::fputc('\n', f) != EOF && ok;
}

// One line of numbers in the file format; false when the stream refused it.
bool WriteNumberLine(std::FILE* f, const double* values, int count, int width) {
    char line[16 * 32];
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += FormatE3(line + n, values[i], width);
    line[n++] = '\n';
    return std::fwrite(line, 1, n, f) == static_cast<std::size_t>(n);
}

bool BuildPath(char (&path)[PathBufferSize], const char* dir, const char* name) {
    const int n = std::snprintf(path, sizeof path, "%s%s", dir, name);
    return n >= 0 && n < PathBufferSize;
}

std::FILE* CreateFile(const TEngineState& s, const char* name) {
    char path[PathBufferSize];
    if (!BuildPath(path, s.ResultDir, name)) return nullptr;
    return std::fopen(path, "w");
}

// A result file failed: record it under its full name with the system's reason.
void FileFailed(TEngineState& s, const char* name) {
    const int err = errno;
    char path[PathBufferSize];
    if (!BuildPath(path, s.ResultDir, name)) std::snprintf(path, sizeof path, "%s", name);
    RecordWriteFailure(s, path, err);
}

void CheckTableWrite(TEngineState& s, int table, bool ok) {
    if (!ok) FileFailed(s, ResultTableNames[table]);
}

// The offset just past the last LF of an open file, 0 when it holds none, -1 when it cannot be
// read. Read backwards in blocks: only the end of a long table is read.
long LastLineEnd(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long pos = std::ftell(f);
    char block[4096];
    while (pos > 0) {
        const long n =
            pos < static_cast<long>(sizeof block) ? pos : static_cast<long>(sizeof block);
        pos -= n;
        if (std::fseek(f, pos, SEEK_SET) != 0 ||
            std::fread(block, 1, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n))
            return -1;
        for (long i = n; i > 0; --i)
            if (block[i - 1] == '\n') return pos + i;
    }
    return 0;
}

// Cuts a closed result file back to its last whole line. A write refused by a full disk leaves
// part of a row (or of a header line) at the end, which a reader would take for values; the rows
// already written stay. Only regular files are cut (not a device the name may point to); a file
// that is gone or cannot be read is left alone.
void CutToWholeLines(const char* dir, const char* name) {
    char path[PathBufferSize];
    if (!BuildPath(path, dir, name)) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return;
    const long keep = LastLineEnd(f);
    const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    std::fclose(f);
    if (keep >= 0 && size > keep)
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(keep), ec);
}

// A finished profile file: its data reached the disk only if the close succeeds.
void CloseProfile(TEngineState& s, std::FILE* f, const char* name, bool writtenOk) {
    const bool closedOk = std::fclose(f) == 0;
    if (writtenOk && closedOk) return;
    FileFailed(s, name);
    CutToWholeLines(s.ResultDir, name);
}

} // namespace

void RecordWriteFailure(TEngineState& s, const char* path, int err) {
    if (s.Fault != 0) return;
    s.Fault = static_cast<int>(ERunFault::WriteFailed);
    std::snprintf(s.FaultText, sizeof s.FaultText, "%s: %s", path, std::strerror(err));
}

void RecordNotFinite(TEngineState& s) {
    if (s.Fault != 0) return;
    s.Fault = static_cast<int>(ERunFault::NotFinite);
    // Classic form whatever the caller's locale: the text is parsed by the binding.
    const auto r = std::to_chars(s.FaultText, s.FaultText + sizeof s.FaultText - 1, s.t * 1e6,
                                 std::chars_format::fixed, 3);
    *r.ptr = '\0';
}

bool OpenResultTables(TEngineState& s) {
    for (int k = 0; k < TableCount; ++k) {
        s.Files[k] = CreateFile(s, ResultTableNames[k]);
        if (s.Files[k] == nullptr) {
            CloseResultTables(s);
            return false;
        }
    }
    for (int k = 0; k < TableCount; ++k) {
        const auto& h = TableHeaders[k];
        const bool ok = WriteTextLine(s.Files[k], h.Names, h.Count, TableFieldWidth) &&
                        WriteTextLine(s.Files[k], h.Units, h.Count, TableFieldWidth);
        CheckTableWrite(s, k, ok);
    }
    return true;
}

void WriteTableRows(TEngineState& s) {
    const double tUs = s.tUs;
    const int nInt = s.NInt;
    const int probe = s.ProbeCell;
    const double outerRadius =
        s.TwoLayer == 1 ? s.RNode[s.NTot] * 1000 : (s.N1c + s.N2) * s.P.StepMat * 1000;
    const double row301[] = {
        tUs,           s.RLoad,        s.IGit / 1000,   s.UzGit / 1000, s.ULGit / 1000,
        s.UrCh / 1000, s.WrGit / 1000, s.dWdTch * 1e-6, s.Wch / 1000};
    const double row302[] = {tUs,
                             s.RNode[2] * 1000,
                             s.LCh * 1e6,
                             s.PChOld * 1e-6,
                             s.RABch / 1000,
                             (s.Wch / 1000) / s.Vch * 1e-6,
                             s.RNode[nInt] * 1000,
                             outerRadius,
                             s.TwireExpl,
                             s.WwireExpl};
    const double row303[] = {tUs,
                             s.PChOld * 1e-6,
                             s.PCell[2] * 1e-6,
                             s.PCell[nInt - 1] * 1e-6,
                             (s.PCell[nInt + 1] - s.S1Dev[nInt + 1]) * 1e-6,
                             (s.PCell[nInt + 1] - s.S2Dev[nInt + 1]) * 1e-6};
    const double row304[] = {tUs,          s.WrGit / 1000, s.Wch / 1000, s.RABch / 1000,
                             s.WPl / 1000, s.Wizl / 1000};
    const double row305[] = {tUs,
                             s.WrGit * 100 / s.W0,
                             s.WchAfter * 100 / s.W0,
                             s.RABch * 100 / s.W0,
                             s.WPl * 100 / s.W0,
                             s.Wizl * 100 / s.W0};
    const double row307[] = {tUs, (s.PCell[probe] - s.S1Dev[probe]) * 1e-6,
                             (s.PCell[probe] - s.S2Dev[probe]) * 1e-6, s.RNode[probe] * 1000};
    const double row314[] = {tUs, s.Rpuz * 1000, s.Ppuz * 1e-6, s.H, s.dvdt * 1000, s.drdt * 1000};
    const auto write = [&s](int table, const double* row, int count) {
        CheckTableWrite(s, table, WriteNumberLine(s.Files[table], row, count, TableFieldWidth));
    };
    write(Table301, row301, 9);
    write(Table302, row302, 10);
    write(Table303, row303, 6);
    write(Table304, row304, 6);
    write(Table305, row305, 6);
    write(Table307, row307, 4);
    write(Table314, row314, 6);
}

namespace {

// A profile's time as its names print it: whole microseconds and the tenth, both truncated.
struct TProfileTime {
    std::int32_t Whole, Tenths;
};

TProfileTime ProfileTime(double tUs) {
    const std::int32_t whole = TruncToInt32(tUs);
    return {whole, TruncToInt32((tUs - whole) * 10)};
}

} // namespace

void ProfileFileName(char* out, int size, const char* prefix, double tUs) {
    const TProfileTime time = ProfileTime(tUs);
    std::snprintf(out, size, "%s%.3i.%i%s", prefix, time.Whole, time.Tenths, "_mks.dat");
}

void WriteStressProfiles(TEngineState& s) {
    const double tUs = s.tUs;
    const auto [whole, tenths] = ProfileTime(tUs);
    char name[64];
    char column[64];

    ProfileFileName(name, sizeof name, "SRad_", tUs);
    if (std::FILE* f = CreateFile(s, name)) {
        std::snprintf(column, sizeof column, "s1_%i.%imks", whole, tenths);
        const char* names[] = {"R", column, "dR"};
        const char* units[] = {" mm", "MPa", "mm"};
        bool ok = WriteTextLine(f, names, 3, ProfileFieldWidth);
        ok = WriteTextLine(f, units, 3, ProfileFieldWidth) && ok;
        for (int i = 2; i <= s.NAct - 2; ++i) {
            const double row[] = {s.RNode[i] * 1000, (s.PCell[i] - s.S1Dev[i]) * 1e-6,
                                  (s.RNode[i] - s.RLag[i]) * 1000};
            ok = WriteNumberLine(f, row, 3, ProfileFieldWidth) && ok;
        }
        CloseProfile(s, f, name, ok);
    } else {
        FileFailed(s, name);
    }

    if (s.NAct <= s.NInt) return;
    ProfileFileName(name, sizeof name, "STan_", tUs);
    if (std::FILE* f = CreateFile(s, name)) {
        std::snprintf(column, sizeof column, "s2_%i.%imks", whole, tenths);
        const char* names[] = {"R", column, "Rgr"};
        const char* units[] = {" mm", "MPa", " m"};
        bool ok = WriteTextLine(f, names, 3, ProfileFieldWidth);
        ok = WriteTextLine(f, units, 3, ProfileFieldWidth) && ok;
        for (int i = s.NInt; i <= s.NAct - 2; ++i) {
            const double row[] = {s.RNode[i] * 1000, (s.PCell[i] - s.S2Dev[i]) * 1e-6,
                                  s.RNode[s.NInt]};
            ok = WriteNumberLine(f, row, 3, ProfileFieldWidth) && ok;
        }
        CloseProfile(s, f, name, ok);
    } else {
        FileFailed(s, name);
    }
}

void WriteBorderRows(TEngineState& s) {
    for (int i = 2; i <= s.NInt - 1; ++i) {
        const double row[] = {s.RNode[i] * 1000, (s.PCell[i] - s.S1Dev[i]) * 1e-6, s.tUs};
        CheckTableWrite(s, Table315, WriteNumberLine(s.Files[Table315], row, 3, TableFieldWidth));
    }
}

void CloseResultTables(TEngineState& s) {
    bool wasOpen[TableCount];
    for (int k = 0; k < TableCount; ++k) {
        std::FILE*& f = s.Files[k];
        wasOpen[k] = f != nullptr;
        if (f != nullptr && std::fclose(f) != 0) FileFailed(s, ResultTableNames[k]);
        f = nullptr;
    }
    // After a fault every table is cut back to its whole rows: the buffers that reached a full
    // disk only in part were flushed by the closes above. An ordinary run is left as written.
    if (s.Fault == 0) return;
    for (int k = 0; k < TableCount; ++k)
        if (wasOpen[k]) CutToWholeLines(s.ResultDir, ResultTableNames[k]);
}

} // namespace Engine
