#include "graph/CurveLegends.h"

#include "graph/CurveSettings.h"
#include "graph/Scope.h"
#include "results/ResultListing.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <set>

namespace Graph {

namespace fs = std::filesystem;

namespace {

constexpr int MaxLegend = static_cast<int>(LegendMaxChars);

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber();
}

// Whether name[i] lies inside a word when a common part is cut off: a letter or digit, or a
// point between digits, so that a time "18.55" or a date "17.12.2026" is kept whole.
bool InWord(const QString& name, qsizetype i) {
    if (IsWordChar(name[i])) return true;
    return name[i] == QLatin1Char('.') && i > 0 && i + 1 < name.size() && name[i - 1].isDigit() &&
           name[i + 1].isDigit();
}

// The words of a name: its runs of letters and digits.
QStringList Words(const QString& name) {
    QStringList words;
    QString word;
    for (QChar c : name) {
        if (IsWordChar(c)) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

// Names of as many words each: the words in which they differ ("16.12.2026_07.05" and
// "17.12.2026_09.30" give "16_07_05" and "17_09_30"). Empty when the word counts differ.
std::vector<QString> DifferingWords(const std::vector<QString>& names) {
    std::vector<QStringList> words;
    for (const QString& n : names)
        words.push_back(Words(n));
    for (const QStringList& w : words)
        if (w.size() != words[0].size() || w.isEmpty()) return {};
    std::vector<QStringList> kept(names.size());
    for (qsizetype i = 0; i < words[0].size(); ++i) {
        bool same = true;
        for (const QStringList& w : words)
            same = same && w[i] == words[0][i];
        if (same) continue;
        for (std::size_t n = 0; n < names.size(); ++n)
            kept[n] << words[n][i];
    }
    std::vector<QString> parts;
    for (const QStringList& k : kept) {
        if (k.isEmpty()) return {}; // alike in every word, apart only in separators
        parts.push_back(k.join(QLatin1Char('_')));
    }
    return parts;
}

// The parts of the names that differ: a common beginning and a common ending are dropped, both
// only at a word boundary so that "U20kV" and "U30kV" stay whole.
std::vector<QString> DistinguishingParts(const std::vector<QString>& names) {
    if (std::vector<QString> parts = DifferingWords(names); !parts.empty()) return parts;
    qsizetype prefix = names[0].size();
    qsizetype suffix = names[0].size();
    for (const QString& n : names) {
        qsizetype p = 0;
        while (p < prefix && p < n.size() && n[p] == names[0][p])
            ++p;
        prefix = p;
        qsizetype s = 0;
        while (s < suffix && s < n.size() &&
               n[n.size() - 1 - s] == names[0][names[0].size() - 1 - s])
            ++s;
        suffix = s;
    }
    // Cut only between words; a name that is another with an ending added ("…_18.55" and
    // "…_18.55_1") keeps the last word they share.
    while (prefix > 0 && InWord(names[0], prefix - 1))
        --prefix;
    while (suffix > 0 && InWord(names[0], names[0].size() - suffix))
        --suffix;
    std::vector<QString> parts;
    for (const QString& n : names) {
        const qsizetype length = n.size() - prefix - suffix;
        // A name that is all common part (one name inside another): whole names say more.
        if (length <= 0) return names;
        parts.push_back(n.mid(prefix, length));
    }
    return parts;
}

QString Joined(const QString& tag, const QString& column) {
    const qsizetype room = MaxLegend - 1 - column.size();
    if (room < 1) return (tag.left(1) + ":" + column).left(MaxLegend);
    return tag.left(room) + ":" + column;
}

bool Unique(const std::vector<QString>& legends) {
    return std::set<QString>(legends.begin(), legends.end()).size() == legends.size();
}

} // namespace

std::string CalculationName(const std::string& file) {
    const fs::path dir = fs::absolute(fs::path(file)).lexically_normal().parent_path();
    if (dir.filename() == Results::ResultDirName && dir.has_parent_path())
        return dir.parent_path().filename().string();
    return dir.filename().string();
}

std::vector<std::string> CurveLegends(const std::vector<TCurveSource>& sources) {
    std::vector<QString> calcs;
    std::vector<QString> distinct;
    for (const TCurveSource& s : sources) {
        calcs.push_back(QString::fromStdString(CalculationName(s.File)));
        if (std::find(distinct.begin(), distinct.end(), calcs.back()) == distinct.end())
            distinct.push_back(calcs.back());
    }
    std::vector<QString> legends;
    if (distinct.size() <= 1) {
        for (const TCurveSource& s : sources)
            legends.push_back(QString::fromStdString(s.Column));
        if (!Unique(legends)) {
            // The same column from different tables of one calculation: the table's number
            // ("302" of "302_ChannelParams.dat") tells them apart.
            legends.clear();
            for (const TCurveSource& s : sources) {
                const QString stem = QString::fromStdString(fs::path(s.File).stem().string());
                const QString number = stem.section(QLatin1Char('_'), 0, 0);
                legends.push_back(Joined(number, QString::fromStdString(s.Column)));
            }
        }
    } else {
        const std::vector<QString> parts = DistinguishingParts(distinct);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const auto at =
                std::find(distinct.begin(), distinct.end(), calcs[i]) - distinct.begin();
            legends.push_back(Joined(parts[at], QString::fromStdString(sources[i].Column)));
        }
    }
    if (!Unique(legends)) {
        // Still alike after shortening: number the curves in the order given.
        for (std::size_t i = 0; i < legends.size(); ++i)
            legends[i] = Joined(QString::number(i + 1), QString::fromStdString(sources[i].Column));
    }
    std::vector<std::string> result;
    for (const QString& l : legends)
        result.push_back(l.left(MaxLegend).toStdString());
    return result;
}

std::string CalculationLegend(const std::string& tag, const std::string& column) {
    return Joined(QString::fromStdString(tag), QString::fromStdString(column))
        .left(MaxLegend)
        .toStdString();
}

void TGraphLegends::Add(int key, const std::string& file, const std::string& column) {
    Curves[key] = {CalculationName(file), column, column, false};
}

bool TGraphLegends::Relabel(TScope& plot) {
    std::erase_if(Curves, [&](const auto& c) { return !plot.Curves().count(c.first); });
    std::vector<QString> distinct;
    for (const auto& [key, c] : Curves) {
        const QString calc = QString::fromStdString(c.Calculation);
        if (std::find(distinct.begin(), distinct.end(), calc) == distinct.end())
            distinct.push_back(calc);
    }
    std::vector<QString> tags =
        distinct.size() > 1 ? DistinguishingParts(distinct) : std::vector<QString>();
    auto legendOf = [&](const TCurve& c) {
        if (tags.empty()) return c.Column;
        const QString calc = QString::fromStdString(c.Calculation);
        const auto at = std::find(distinct.begin(), distinct.end(), calc) - distinct.begin();
        return CalculationLegend(tags[static_cast<std::size_t>(at)].toStdString(), c.Column);
    };
    std::map<std::string, std::string> calcOfLegend;
    for (const auto& [key, c] : Curves) {
        const auto [it, added] = calcOfLegend.emplace(legendOf(c), c.Calculation);
        if (!added && it->second != c.Calculation) {
            // Alike once cut to the legend's width: the calculations are numbered in order.
            for (std::size_t i = 0; i < tags.size(); ++i)
                tags[i] = QString::number(i + 1);
            break;
        }
    }
    bool changed = false;
    for (auto& [key, c] : Curves) {
        const std::string current = plot.GetLegend(key);
        c.Edited = c.Edited || current != c.Given;
        if (c.Edited) continue;
        const std::string wanted = legendOf(c);
        if (wanted == current) continue;
        plot.SetLegend(key, wanted);
        c.Given = plot.GetLegend(key); // as the legend's field holds it
        changed = true;
    }
    return changed;
}

} // namespace Graph
