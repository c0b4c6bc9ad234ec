/*
 * Turns the model dialog's boxes into parameters a study can vary, and converts between the
 * dialog's typed texts and a study's varied parameters in both directions. MakeField describes
 * each box and accepts it only if the box sits on a form page and holds a parameter of the set;
 * StudyFields, StudyFieldOf and StudyFieldBySetName are all built on it. ReadVaried converts typed
 * values to held units, writes them in the --set text form and leaves the parsing to ParseVary.
 * ChoiceOfStudy goes back from a stored study to row texts and checks each guessed step kind by
 * reading it again. The remaining functions format previews, default names and refused-point
 * reports.
 */
#include "study/form/StudyInput.h"

#include "model/ModelFields.h"
#include "model/form/ModelForm.h"
#include "study/StudyFolder.h"
#include "study/form/ParamNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace Study {

using namespace Project;
using namespace Study;

namespace {

// Matches by offset within the parameter set: a dialog field and a parameter info that have the
// same offset describe the same storage. This is a linear scan, and it returns nullptr when no
// parameter of the set is at that offset.
const Model::TParamInfo* HeldParam(const Model::TDialogField& f) {
    for (const Model::TParamInfo& p : Model::ModelParamInfos())
        if (p.Offset == f.Offset) return &p;
    return nullptr;
}

// Returns nothing for an index outside the dialog's fields, for a box that holds no known
// parameter, or for a box placed on no form page; these are the boxes a study cannot vary.
std::optional<TStudyField> MakeField(int field) {
    if (field < 0 || field >= Model::FormFieldCount) return std::nullopt;
    const Model::TDialogField& f = Model::DialogFields()[std::size_t(field)];
    const Model::TParamInfo* held = HeldParam(f);
    const Model::TFormPlace place = Model::FindFormField(field);
    if (!held || !place.Row) return std::nullopt;
    TStudyField s;
    s.Field = field;
    s.Page = QString::fromUtf8(Model::ModelFormPages()[std::size_t(place.Page)].Caption);
    s.Label = QString::fromUtf8(place.Row->Label);
    s.Unit = QString::fromUtf8(place.Row->Unit);
    s.SetName = QString::fromStdString(held->FullName());
    // Only a box that the dialog links to a second parameter gets a LinkedName; ReadVaried copies
    // it into the varied parameter.
    if (const Model::TParamInfo* linked = DialogLinkedParam(held->FullName()))
        s.LinkedName = QString::fromStdString(linked->FullName());
    return s;
}

// Shows "?" when FormNumberText returns no text for the value, so the rest of a preview or report
// line is still written.
QString Shown(double value, const QLocale& locale) {
    return Model::FormNumberText(value, locale).value_or(QStringLiteral("?"));
}

// Six significant digits, as the study window shows the values, without group separators.
QString Brief(double value, QLocale locale) {
    // The locale is taken by value, so the caller's number options stay as they were; 12500 shows
    // as "12500", with no group separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 6);
}

QString NumberProblem(const QString& what) {
    return QStringLiteral("%1: введите число.").arg(what);
}

} // namespace

QString TStudyField::Title() const {
    QString t = Page + QStringLiteral(": ") + Label;
    if (!Unit.isEmpty()) t += QStringLiteral(", ") + Unit;
    return t;
}

// Follows the dialog's order of pages, groups and rows, so the combo boxes list parameters as the
// model dialog lays them out; boxes that MakeField refuses are left out.
std::vector<TStudyField> StudyFields() {
    std::vector<TStudyField> fields;
    for (const Model::TFormPage& page : Model::ModelFormPages())
        for (const Model::TFormGroup& group : page.Groups)
            for (const Model::TFormRow& row : group.Rows)
                if (auto f = MakeField(row.Field)) fields.push_back(*f);
    return fields;
}

std::optional<TStudyField> StudyFieldOf(int field) {
    return MakeField(field);
}

// Rebuilds the whole list on each call and returns the first box with that name.
std::optional<TStudyField> StudyFieldBySetName(const QString& setName) {
    for (const TStudyField& f : StudyFields())
        if (f.SetName == setName) return f;
    return std::nullopt;
}

// Converts through a zeroed parameter set: the dialog field stores the shown value the way the
// dialog would, and the held parameter is read back, so a diameter typed in the box becomes the
// radius the set holds. The field must be one that MakeField accepts, because HeldParam's result
// is dereferenced without a check.
double HeldValue(int field, double shown) {
    Model::TModelParams p{};
    const Model::TDialogField& f = Model::DialogFields()[std::size_t(field)];
    f.Store(p, shown);
    return HeldParam(f)->Get(p);
}

// The reverse of HeldValue: the held value is written straight into the set, and the dialog field
// reports it as its box would show it.
double ShownValue(int field, double held) {
    Model::TModelParams p{};
    const Model::TDialogField& f = Model::DialogFields()[std::size_t(field)];
    HeldParam(f)->Ref(p) = held;
    return f.Shown(p);
}

// Builds the text that ParseVary reads: "name=v1,v2,..." for a list, or "name=from:to:count" with
// ":log" for a logarithmic step. The values are already in held units and are written with
// RoundTripText, so the locale's decimal separator never reaches the parser.
TVariedRead ReadVaried(const TRangeInput& in, const QLocale& locale) {
    const std::optional<TStudyField> field = MakeField(in.Field);
    if (!field) return {std::nullopt, QStringLiteral("Этот параметр нельзя менять в серии.")};
    // Reads one text with the locale and converts it to held units; it returns nothing for an
    // unreadable text or a non-finite held value.
    const auto held = [&](const QString& text) -> std::optional<double> {
        const std::optional<double> v = Model::FormTextToNumber(text.trimmed(), locale);
        if (!v) return std::nullopt;
        const double h = HeldValue(in.Field, *v);
        return std::isfinite(h) ? std::optional<double>(h) : std::nullopt;
    };
    std::string text = field->SetName.toStdString() + "=";
    if (in.Steps == EStepKind::List) {
        QStringList items;
        // Splits on ";" because a comma can be the decimal separator; blank items are dropped, so
        // "10; ; 12,5" gives two values.
        for (const QString& item : in.List.split(QChar(';')))
            if (!item.trimmed().isEmpty()) items << item.trimmed();
        if (items.isEmpty()) return {std::nullopt, QStringLiteral("Список значений пуст.")};
        for (int i = 0; i < items.size(); ++i) {
            const std::optional<double> v = held(items[i]);
            if (!v)
                return {std::nullopt,
                        QStringLiteral("Значение «%1» списка не число.").arg(items[i])};
            text += (i ? "," : "") + RoundTripText(*v);
        }
    } else {
        const std::optional<double> from = held(in.From);
        if (!from) return {std::nullopt, NumberProblem(QStringLiteral("От"))};
        const std::optional<double> to = held(in.To);
        if (!to) return {std::nullopt, NumberProblem(QStringLiteral("До"))};
        if (in.Count < 1 || in.Count > MaxStudyPoints)
            return {std::nullopt,
                    QStringLiteral("Число значений должно быть от 1 до %1.").arg(MaxStudyPoints)};
        // The sign test applies to held values after conversion, that is, to what the run
        // receives.
        if (in.Steps == EStepKind::Log && (*from <= 0 || *to <= 0))
            return {std::nullopt, QStringLiteral("Логарифмический шаг требует значений больше 0.")};
        text += RoundTripText(*from) + ":" + RoundTripText(*to) + ":" + std::to_string(in.Count);
        if (in.Steps == EStepKind::Log) text += ":log";
    }
    std::string error;
    std::optional<TVariedParam> varied = ParseVary(text, error);
    if (!varied) return {std::nullopt, QString::fromStdString(error)};
    // The linked name comes from the box, because the parsed text carries only the set name.
    varied->Linked = field->LinkedName.toStdString();
    return {std::move(varied), {}};
}

namespace {

// The values as the range row would give them, when it gives these values.
bool RangeGives(const TRowChoice& row, const std::vector<double>& held, const QLocale& locale) {
    // Reads the row's range texts exactly as the dialog would, with an empty list, so a guessed
    // step kind is kept only if it reproduces the stored values.
    const TVariedRead r =
        ReadVaried({row.Field, row.From, row.To, row.Count, row.Steps, {}}, locale);
    if (!r.Varied || r.Varied->Values.size() != held.size()) return false;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (std::abs(r.Varied->Values[i] - held[i]) > 1e-9 * std::abs(held[i])) return false;
    return true;
}

std::optional<TRowChoice> RowOf(const TVariedParam& varied, const QLocale& locale) {
    const std::optional<TStudyField> f = StudyFieldBySetName(QString::fromStdString(varied.Name));
    // Returns nothing for a name that no box holds or for a parameter without values;
    // ChoiceOfStudy then gives up on the whole study.
    if (!f || varied.Values.empty()) return std::nullopt;
    TRowChoice row;
    row.Field = f->Field;
    QStringList shown;
    // Each value is converted to shown units and written with the locale, giving the texts a user
    // would type.
    for (double v : varied.Values)
        shown << Shown(ShownValue(f->Field, v), locale);
    row.List = shown.join(QStringLiteral("; "));
    row.From = shown.front();
    row.To = shown.back();
    row.Count = int(varied.Values.size());
    // Linear is tried before logarithmic, so a run that both reproduce, such as one or two values,
    // comes back as linear. When neither reproduces the values, they are kept as a list.
    for (const EStepKind kind : {EStepKind::Linear, EStepKind::Log}) {
        row.Steps = kind;
        if (RangeGives(row, varied.Values, locale)) return row;
    }
    row.Steps = EStepKind::List;
    return row;
}

} // namespace

std::optional<TStudyChoice> ChoiceOfStudy(const TStudy& study, const QLocale& locale) {
    // Only one or two varied parameters fit the dialog's two rows; with one, the second row keeps
    // Field -1, which means no parameter.
    if (study.Varied.empty() || study.Varied.size() > 2) return std::nullopt;
    TStudyChoice choice;
    for (std::size_t k = 0; k < study.Varied.size(); ++k) {
        const std::optional<TRowChoice> row = RowOf(study.Varied[k], locale);
        if (!row) return std::nullopt;
        choice.Rows[k] = *row;
    }
    // A study counts as run on the cluster when any of its points carries a job id.
    choice.OnCluster = std::any_of(study.Points.begin(), study.Points.end(),
                                   [](const TStudyPoint& p) { return !p.JobId.empty(); });
    QStringList words;
    for (const std::string& w : study.SbatchWords)
        words << QString::fromStdString(w);
    choice.Sbatch = words.join(QChar(' '));
    return choice;
}

std::optional<TStudy> LastStudy(const std::string& projectDir) {
    const QDir dir(QString::fromStdString(projectDir) + QChar('/') +
                   QString::fromUtf8(StudiesDirName));
    // The base copy is written once, when the study is made; the study file changes as it runs.
    QString newest;
    QDateTime newestTime;
    // Directories are listed by name, and a directory without a base copy file is skipped.
    for (const QFileInfo& d : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QFileInfo base(d.filePath() + QChar('/') + QString::fromUtf8(StudyBaseName));
        if (!base.isFile()) continue;
        // Because the test is >=, equal times go to the later directory in name order.
        if (newest.isEmpty() || base.lastModified() >= newestTime) {
            newest = d.filePath();
            newestTime = base.lastModified();
        }
    }
    if (newest.isEmpty()) return std::nullopt;
    // Only the newest directory is read; if its study file cannot be read, nothing is returned
    // even when an older study could be.
    TStudyRead read = ReadStudyFile(newest.toStdString());
    return read.Study ? std::optional<TStudy>(std::move(*read.Study)) : std::nullopt;
}

QString StudyPreviewText(const std::vector<TVariedParam>& varied, const QLocale& locale) {
    // A long list shows its first and last values: the line stays one line.
    constexpr std::size_t ShownEnds = 4;
    QStringList lines{QStringLiteral("Точек: %1").arg(PointCount(varied))};
    for (const TVariedParam& v : varied) {
        const std::optional<TStudyField> f = StudyFieldBySetName(QString::fromStdString(v.Name));
        QStringList values;
        for (std::size_t i = 0; i < v.Values.size(); ++i) {
            // Past 2 × 4 values only the ends show. With 10 values, items 0-3 are written, "…" is
            // added at i = 4, and i jumps to 6, so items 6-9 follow. With 8 values all of them
            // show.
            if (v.Values.size() > 2 * ShownEnds && i == ShownEnds) {
                values << QStringLiteral("…");
                i = v.Values.size() - ShownEnds;
            }
            values << Brief(f ? ShownValue(f->Field, v.Values[i]) : v.Values[i], locale);
        }
        // ParamNameOf adds the page in brackets when another page has a box with the same label.
        const QString name = f ? ParamNameOf(f->Field).Heading() : QString::fromStdString(v.Name);
        lines << name + QStringLiteral(": ") + values.join(QStringLiteral("; "));
    }
    return lines.join(QChar('\n'));
}

QString DefaultStudyName(const QDateTime& when) {
    return QStringLiteral("Серия_") + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// The index must be a valid point. Only as many values as both the varied list and the point hold
// are written, and a name no box holds is written in round-trip form with no unit.
QString PointValuesText(const TStudy& study, int index, const QLocale& locale) {
    QStringList parts;
    const TStudyPoint& point = study.Points[std::size_t(index)];
    for (std::size_t k = 0; k < study.Varied.size() && k < point.Values.size(); ++k) {
        const QString name = QString::fromStdString(study.Varied[k].Name);
        const std::optional<TStudyField> f = StudyFieldBySetName(name);
        if (!f) {
            parts << name + QStringLiteral(" = ") +
                         QString::fromStdString(RoundTripText(point.Values[k]));
            continue;
        }
        const TParamName n = ParamNameOf(f->Field);
        QString part =
            n.Label + QStringLiteral(" = ") + Shown(ShownValue(f->Field, point.Values[k]), locale);
        if (!n.Unit.isEmpty()) part += QStringLiteral(" ") + n.Unit;
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

QString RefusedPointsText(const TStudy& study, const std::vector<TPointRefusal>& refused,
                          const QLocale& locale) {
    QStringList lines;
    for (const TPointRefusal& r : refused) {
        // The reason's lines are sentences or bare phrases: a sentence keeps its full stop and
        // the next follows after a space; phrases are parted by "; " (never ".;").
        QString reason;
        // Each line is trimmed and empty lines are skipped. For example, the lines "Ток велик.",
        // "шаг мал" and "нет памяти" give "Ток велик. шаг мал; нет памяти".
        for (const QString& line :
             QString::fromStdString(r.Reason).split(QChar('\n'), Qt::SkipEmptyParts)) {
            if (!reason.isEmpty())
                reason += reason.endsWith(QChar('.')) ? QStringLiteral(" ") : QStringLiteral("; ");
            reason += line.trimmed();
        }
        // Points are numbered from 1 for the user, while Index counts from 0.
        lines << QStringLiteral("Точка %1: %2 — %3")
                     .arg(r.Index + 1)
                     .arg(PointValuesText(study, r.Index, locale), reason);
    }
    return lines.join(QChar('\n'));
}

} // namespace Study
