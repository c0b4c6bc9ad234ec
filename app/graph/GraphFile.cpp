// The graph data file: the plot's X axis, origins and every curve with its points and its
// 64-byte settings record, little-endian. Versions 986378 (48-byte settings, no X origin) and
// 986379 (no X origin) are still read.
#include "graph/ByteOrder.h"
#include "graph/Scope.h"

#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

using namespace Results;

namespace Graph {

namespace {

// Header after the version: YOriginFrac, [XOriginFrac], XMult, XStep, DistanceAxis, curve
// count, two empty mark-table sizes.
constexpr std::uint64_t HeaderTail = 8 + 8 + 8 + 4 + 1 + 4 + 4 + 4;

class TByteSource {
public:
    TByteSource(std::istream& in, std::uint64_t size) : In(in), Remaining(size) {}

    std::uint64_t Left() const { return Remaining; }

    bool Read(unsigned char* to, std::uint64_t count) {
        if (count > Remaining) return false;
        In.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(count));
        if (static_cast<std::uint64_t>(In.gcount()) != count) return false;
        Remaining -= count;
        return true;
    }

private:
    std::istream& In;
    std::uint64_t Remaining;
};

bool IsMultiplier(double m) {
    return m > 0.0 && std::isfinite(m);
}

} // namespace

void TScope::WriteGraphData(std::ostream& out) const {
    using namespace LittleEndian;
    unsigned char header[4 + HeaderTail] = {};
    unsigned char* p = header;
    PutI32(p, GraphFileVersion);
    PutF64(p + 4, YOriginFraction);
    PutF64(p + 12, XOriginFraction);
    PutF64(p + 20, XMultiplier);
    PutI32(p + 28, XStepValue);
    p[32] = DistanceAxis() ? 1 : 0;
    PutI32(p + 33, CurveCount());
    PutI32(p + 37, 0);
    PutI32(p + 41, 0);
    out.write(reinterpret_cast<const char*>(header), 45);
    for (const auto& [key, points] : CurveMap) {
        unsigned char head[8];
        PutI32(head, key);
        PutI32(head + 4, static_cast<std::int32_t>(points.size()));
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        std::vector<unsigned char> bytes(points.size() * 8);
        for (std::size_t i = 0; i < points.size(); ++i) {
            PutF32(bytes.data() + 8 * i, points[i].X);
            PutF32(bytes.data() + 8 * i + 4, points[i].Y);
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        unsigned char settings[CurveSettingsFileSize];
        EncodeCurveSettings(SettingsMap.at(key), settings);
        out.write(reinterpret_cast<const char*>(settings), sizeof settings);
    }
}

Base::TFileWriteResult TScope::WriteGraphFile(const std::string& fileName) const {
    std::ostringstream out(std::ios::binary);
    WriteGraphData(out);
    return Base::WriteWholeFile(fileName, out.view());
}

int TScope::ReadGraphData(std::istream& in, std::uint64_t size) {
    using namespace LittleEndian;
    TByteSource source(in, size);
    unsigned char buf[64];
    if (!source.Read(buf, 4)) return 0;
    const std::int32_t version = GetI32(buf);
    if (version != GraphFileVersion && version != GraphFileVersionNoXOrigin &&
        version != GraphFileVersionOldSettings)
        return 0;
    const bool hasXOrigin = version == GraphFileVersion;
    const std::uint64_t tail = hasXOrigin ? HeaderTail : HeaderTail - 8;
    if (!source.Read(buf, tail)) return 0;

    const unsigned char* p = buf;
    double yOriginFrac = GetF64(p);
    p += 8;
    double xOriginFrac = XOriginFraction;
    if (hasXOrigin) {
        xOriginFrac = GetF64(p);
        p += 8;
    }
    double xMult = GetF64(p);
    const std::int32_t xStep = GetI32(p + 8);
    const bool distance = p[12] != 0;
    const std::int32_t count = GetI32(p + 13);
    // Fields that are not numbers would poison every later scale and origin; the plot keeps
    // its own values for them.
    if (!std::isfinite(yOriginFrac)) yOriginFrac = YOriginFraction;
    if (!std::isfinite(xOriginFrac)) xOriginFrac = XOriginFraction;
    if (!IsMultiplier(xMult)) xMult = 1.0;

    auto takeHeader = [&] {
        YOriginFraction = yOriginFrac;
        XOriginFraction = xOriginFrac;
        XMultiplier = xMult;
        XStepValue = xStep;
        XAxisKind = distance ? Results::TAxisKind::Distance : Results::TAxisKind::Time;
    };
    if (count == 0) {
        // A plot without curves is refused, though its header has been taken over.
        takeHeader();
        return 0;
    }
    if (count < 0) return 0;

    // Curve records are read into a fresh map: a refused file leaves the plot as it was. A
    // record that is damaged or cut short ends the reading; the curves before it are kept.
    TCurveMap curves;
    TCurveSetsMap settings;
    const std::uint64_t settingsSize =
        version == GraphFileVersionOldSettings ? OldCurveSettingsFileSize : CurveSettingsFileSize;
    for (std::int32_t c = 0; c < count; ++c) {
        if (!source.Read(buf, 8)) break;
        const std::int32_t key = GetI32(buf);
        const std::int32_t n = GetI32(buf + 4);
        if (key < 0 || n < 0) break;
        const std::uint64_t pointBytes = static_cast<std::uint64_t>(n) * 8;
        if (pointBytes + settingsSize > source.Left()) break;
        std::vector<unsigned char> bytes(pointBytes);
        if (!source.Read(bytes.data(), pointBytes)) break;
        TPointsVector points(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].X = GetF32(bytes.data() + 8 * i);
            points[i].Y = GetF32(bytes.data() + 8 * i + 4);
        }
        TcurveSettings s;
        if (version == GraphFileVersionOldSettings) {
            unsigned char record[OldCurveSettingsFileSize];
            if (!source.Read(record, sizeof record)) break;
            s = DecodeOldCurveSettings(record);
        } else {
            unsigned char record[CurveSettingsFileSize];
            if (!source.Read(record, sizeof record)) break;
            s = DecodeCurveSettings(record);
            if (!IsMultiplier(s.YMult)) s.YMult = 1.0;
        }
        curves[key] = std::move(points);
        settings[key] = s;
    }
    if (curves.empty()) return 0;

    takeHeader();
    for (auto& [key, points] : curves) {
        CurveMap[key] = std::move(points);
        SettingsMap[key] = settings[key];
    }
    SetSize(WidthPx, HeightPx);
    return 1;
}

int TScope::ReadGraphFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in) return 0;
    const std::streamoff size = in.tellg();
    if (size < 0) return 0;
    in.seekg(0);
    return ReadGraphData(in, static_cast<std::uint64_t>(size));
}

} // namespace Graph
