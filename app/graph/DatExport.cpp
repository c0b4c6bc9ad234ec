// The text export: all curves of a plot as one table in the layout of the engine's result
// files (13-character fields, three-digit exponents), so the result reader reads it again.
#include "graph/NumberFormat.h"
#include "graph/Scope.h"

#include <cstring>
#include <ostream>
#include <sstream>

using namespace Results;

namespace Graph {

namespace {

constexpr int FieldWidth = 13;
constexpr std::size_t HeadingChars = 12;

// A heading field as raw Windows-1251 bytes. The reader splits fields at blanks, so a blank in
// a legend becomes '_' and an empty text '-': every heading stays exactly one field.
std::string HeadingField(const char* text, std::size_t maxChars) {
    std::string field(text, strnlen(text, maxChars));
    for (char& ch : field)
        if (ch == ' ') ch = '_';
    if (field.empty()) field.push_back('-');
    if (field.size() < FieldWidth) field.insert(0, FieldWidth - field.size(), ' ');
    return field;
}

} // namespace

void TScope::WriteDatData(std::ostream& out) const {
    std::string line = HeadingField(DistanceAxis() ? "R" : "t", 1);
    for (const auto& [key, s] : SettingsMap)
        line += HeadingField(s.Legend, HeadingChars);
    out << line << '\n';
    line = HeadingField(DistanceAxis() ? "mm" : "mks", 3);
    for (const auto& [key, s] : SettingsMap)
        line += HeadingField(s.Units, sizeof s.Units - 1);
    out << line << '\n';

    // The abscissa comes from the first curve with the most points; the others stand beside it
    // by position, not by matching X.
    const TPointsVector* abscissa = nullptr;
    for (const auto& [key, points] : CurveMap)
        if (!abscissa || points.size() > abscissa->size()) abscissa = &points;
    const std::size_t rows = abscissa ? abscissa->size() : 0;
    for (std::size_t i = 0; i < rows; ++i) {
        line = FormatExp3((*abscissa)[i].X, FieldWidth);
        for (const auto& [key, points] : CurveMap) {
            if (i < points.size())
                line += FormatExp3(points[i].Y, FieldWidth);
            else
                line += std::string(FieldWidth - 1, ' ') + "-";
        }
        out << line << '\n';
    }
}

Base::TFileWriteResult TScope::WriteDatFile(const std::string& fileName) const {
    std::ostringstream out(std::ios::binary);
    WriteDatData(out);
    return Base::WriteWholeFile(fileName, out.view());
}

} // namespace Graph
