#include "graph/Scope.h"

#include <utility>

using namespace Results;

namespace Graph {

TScope::TScope() : Colors(EngineColorScheme()) {
    ResetOrigin();
    SetSize(480, 360);
}

void TScope::PutCurve(int key, TPointsVector points, bool visible, std::string_view legend,
                      std::string_view units, int yStep) {
    CurveMap[key] = std::move(points);
    TcurveSettings& s = SettingsMap[key];
    s = TcurveSettings{};
    SetLegendText(s, legend);
    SetUnitsText(s, units);
    s.YMult = 1.0;
    s.Visible = visible ? 1 : 0;
    s.Active = 0;
    if (yStep != 0)
        s.YStep = yStep;
    else
        FitYScale(key);
}

void TScope::PutCurveWithSettings(int key, TPointsVector points, const TcurveSettings& settings) {
    CurveMap[key] = std::move(points);
    SettingsMap[key] = settings;
    if (settings.YStep == 0) FitYScale(key);
}

void TScope::RemoveCurve(int key) {
    if (key < 0) return;
    CurveMap.erase(key);
    SettingsMap.erase(key);
}

void TScope::ClearCurves() {
    CurveMap.clear();
    SettingsMap.clear();
}

int TScope::NextCurveKey() const {
    int counter = 0;
    for (const auto& [key, points] : CurveMap) {
        if (counter < key) return counter;
        ++counter;
    }
    return counter;
}

namespace {

// Curves of one or two points are kept but never drawn; their flags stay as they are.
bool Drawable(const TCurveMap& curves, int key) {
    const auto it = curves.find(key);
    return it != curves.end() && it->second.size() > 2;
}

} // namespace

void TScope::ShowCurve(int key) {
    if (Drawable(CurveMap, key)) SettingsMap[key].Visible = 1;
}

void TScope::HideCurve(int key) {
    if (Drawable(CurveMap, key)) SettingsMap[key].Visible = 0;
}

void TScope::ClearActive() {
    for (auto& [key, s] : SettingsMap)
        s.Active = 0;
}

void TScope::SetActive(int key) {
    if (Drawable(CurveMap, key)) SettingsMap[key].Active = 1;
}

int TScope::FirstActive() const {
    for (const auto& [key, s] : SettingsMap)
        if (s.Active) return key;
    return -1;
}

std::string TScope::GetLegend(int key) const {
    const auto it = SettingsMap.find(key);
    return it == SettingsMap.end() ? std::string() : LegendText(it->second);
}

void TScope::SetLegend(int key, std::string_view legend) {
    const auto it = SettingsMap.find(key);
    if (it != SettingsMap.end()) SetLegendText(it->second, legend);
}

TcurveSettings TScope::GetSettings(int key) const {
    const auto it = SettingsMap.find(key);
    return it == SettingsMap.end() ? TcurveSettings{} : it->second;
}

TPointsVector TScope::GetPoints(int key) const {
    const auto it = CurveMap.find(key);
    return it == CurveMap.end() ? TPointsVector{} : it->second;
}

} // namespace Graph
