/*
 * Encodes the two drag payloads into byte arrays and decodes them back, giving nothing for
 * anything malformed. Both directions set up their QDataStream through Prepare, and each payload
 * opens with its own magic number, so a node's bytes are never read as a curve or the reverse. The
 * node decoder checks the stream status, the flag's range, the column count, each column index and
 * that no bytes are left over. The curve decoder checks its header and the fixed-size settings
 * block, and it requires the point count to match the remaining bytes exactly.
 */
#include "graph/ui/GraphMime.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>

namespace Graph {

namespace {

constexpr quint32 NodeMagic = 0x4B524E31;  // "KRN1"
constexpr quint32 CurveMagic = 0x4B474331; // "KGC1"
// A file holds far fewer columns than this; a bigger count is a damaged drag.
constexpr quint32 MaxColumns = 100000;

// Encoder and decoder must agree on stream version, byte order and float precision; with single
// precision every floating value takes four bytes, which the curve decoder's byte count relies on.
void Prepare(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_4);
    s.setByteOrder(QDataStream::LittleEndian);
    s.setFloatingPointPrecision(QDataStream::SinglePrecision);
}

} // namespace

QByteArray EncodeResultNode(const TResultNodeDrag& node) {
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    Prepare(s);
    // The column count is written before the columns, so the decoder knows how many index and name
    // pairs follow.
    s << NodeMagic << node.ResultDir << node.FileName << quint8(node.WholeFile ? 1 : 0)
      << quint32(node.Columns.size());
    for (const TResultColumn& c : node.Columns)
        s << qint32(c.Index) << c.Name;
    return bytes;
}

std::optional<TResultNodeDrag> DecodeResultNode(const QByteArray& bytes) {
    QDataStream s(bytes);
    Prepare(s);
    quint32 magic = 0;
    quint8 whole = 0;
    quint32 count = 0;
    TResultNodeDrag node;
    s >> magic;
    if (magic != NodeMagic) return std::nullopt;
    s >> node.ResultDir >> node.FileName >> whole >> count;
    // The flag must be exactly 0 or 1, and a count above MaxColumns is refused before any column
    // is read.
    if (s.status() != QDataStream::Ok || whole > 1 || count > MaxColumns) return std::nullopt;
    node.WholeFile = whole == 1;
    for (quint32 i = 0; i < count; ++i) {
        qint32 index = 0;
        QString name;
        s >> index >> name;
        // Column 0 is the abscissa: a node never names it.
        if (s.status() != QDataStream::Ok || index < 1) return std::nullopt;
        node.Columns.push_back({index, name});
    }
    // Trailing bytes after the last column make the whole payload invalid, not just ignored.
    if (!s.atEnd()) return std::nullopt;
    return node;
}

QByteArray EncodeCurve(const TCurveDrag& curve) {
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    Prepare(s);
    unsigned char settings[CurveSettingsFileSize];
    EncodeCurveSettings(curve.Settings, settings);
    // The X kind travels as one byte: 1 for distance, 0 for anything else, which decodes as time.
    s << CurveMagic << qint64(curve.SourceProcess) << qint32(curve.SourceGraphId)
      << qint32(curve.Key) << quint8(curve.XAxis == Results::TAxisKind::Distance ? 1 : 0);
    // The settings block has no length prefix; the decoder reads exactly CurveSettingsFileSize
    // bytes back.
    s.writeRawData(reinterpret_cast<const char*>(settings), sizeof settings);
    s << quint32(curve.Points.size());
    for (const Results::TPoints& p : curve.Points)
        s << p.X << p.Y;
    return bytes;
}

std::optional<TCurveDrag> DecodeCurve(const QByteArray& bytes) {
    QDataStream s(bytes);
    Prepare(s);
    quint32 magic = 0;
    qint64 process = 0;
    qint32 graphId = 0, key = 0;
    quint8 distance = 0;
    s >> magic;
    if (magic != CurveMagic) return std::nullopt;
    s >> process >> graphId >> key >> distance;
    unsigned char settings[CurveSettingsFileSize];
    if (s.readRawData(reinterpret_cast<char*>(settings), sizeof settings) !=
        static_cast<int>(sizeof settings))
        return std::nullopt;
    quint32 count = 0;
    s >> count;
    // A negative key or a distance byte above 1 is refused; the process and graph ids are taken as
    // they come.
    if (s.status() != QDataStream::Ok || distance > 1 || key < 0) return std::nullopt;
    // The count is trusted only as far as the bytes that follow hold it.
    const qint64 left = bytes.size() - s.device()->pos();
    // The check counts 8 bytes per point, X and Y together: 100 points need exactly 800 bytes
    // left, so a count too large, too small or followed by extra bytes fails before the vector is
    // sized.
    if (static_cast<qint64>(count) * 8 != left) return std::nullopt;
    TCurveDrag curve;
    curve.SourceProcess = process;
    curve.SourceGraphId = graphId;
    curve.Key = key;
    curve.XAxis = distance == 1 ? Results::TAxisKind::Distance : Results::TAxisKind::Time;
    curve.Settings = DecodeCurveSettings(settings);
    // A multiplier that is not a positive number would poison the curve's scale.
    if (!(curve.Settings.YMult > 0.0) || !std::isfinite(curve.Settings.YMult))
        curve.Settings.YMult = 1.0;
    // Resizing happens only after the count matched the bytes, so a damaged count cannot force a
    // huge allocation.
    curve.Points.resize(count);
    for (Results::TPoints& p : curve.Points)
        s >> p.X >> p.Y;
    if (s.status() != QDataStream::Ok) return std::nullopt;
    return curve;
}

} // namespace Graph
