// What the study dialog asks, without its widgets: the model dialog's boxes a study may vary
// (page, label, unit), a parameter's values typed in the dialog's units with the user's decimal
// separator and turned into the study's varied parameter in the set's units, the default study
// name, and the list of the points the check refused.
//
//     const auto fields = StudyFields();                   // the choice of parameter
//     TRangeInput in{fields[k].Field, "10", "20", 5, EStepKind::Linear, {}};
//     const TVariedRead r = ReadVaried(in, QLocale());      // r.Varied: "gen.U" 1e4..2e4
//     if (!r.Error.isEmpty()) show(r.Error);
//     ... CheckPoints(...) ...
//     const QString text = RefusedPointsText(study, refused, QLocale());
//     if (auto last = LastStudy(projectDir)) choice = ChoiceOfStudy(*last, QLocale());
#pragma once

#include "study/StudyStates.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace Study {

// A box of the model dialog a study may vary, with the field it holds. A sound-speed box also sets
// its medium's CoefA, as the model dialog does: the study records that link with the parameter.
struct TStudyField {
    int Field = -1;        // index into Model::DialogFields()
    QString Page;          // "Генератор"
    QString Label;         // "Напряжение"
    QString Unit;          // "кВ"; may be empty
    QString SetName;       // the held field as the runner's --set names it: "gen.U"
    QString LinkedName;    // the field the box sets with it ("mat.CoefA"); mostly empty
    QString Title() const; // "Генератор: Напряжение, кВ"
};
std::vector<TStudyField> StudyFields();
// The field of the box, or nothing when a study cannot vary it.
std::optional<TStudyField> StudyFieldOf(int field);
// The box that holds the --set name, or nothing.
std::optional<TStudyField> StudyFieldBySetName(const QString& setName);

// A value as held in the set, and back as the dialog shows it (the diameter from the radius).
double HeldValue(int field, double shown);
double ShownValue(int field, double held);

enum class EStepKind { Linear, Log, List };

struct TRangeInput {
    int Field = -1;
    QString From;
    QString To;
    int Count = 1;
    EStepKind Steps = EStepKind::Linear;
    QString List; // "1,5; 2; 2,5": values separated by ";" (a comma may be the decimal one)
};

struct TVariedRead {
    std::optional<Study::TVariedParam> Varied;
    QString Error; // the sentence for the user; empty when Varied is set
};
// The parameter's values from the dialog's texts in locale (its decimal separator, "E" for an
// exponent), in the order they step.
TVariedRead ReadVaried(const TRangeInput& input, const QLocale& locale);

// What the dialog asks, as its fields hold it: a parameter row's choice and where the study runs.
struct TRowChoice {
    int Field = -1; // index into Model::DialogFields(); -1: no parameter (the second row)
    EStepKind Steps = EStepKind::Linear;
    QString From;
    QString To;
    int Count = 3;
    QString List;
};
struct TStudyChoice {
    TRowChoice Rows[2];
    bool OnCluster = false;
    QString Sbatch; // the kept sbatch options, "--partition=short --time=1:00:00"
};
// A study's choices as the dialog would have been filled to make it, in locale: equal steps
// come back as a linear or logarithmic range, other values as a list. Nothing when the study
// varies a parameter the dialog does not offer.
std::optional<TStudyChoice> ChoiceOfStudy(const Study::TStudy& study, const QLocale& locale);
// The study made last in the project: the one whose base copy was written last. Nothing when the
// project has no study that can be read.
std::optional<Study::TStudy> LastStudy(const std::string& projectDir);

// What Ok would start, for the user to see first: "Точек: 6" and a line per parameter with its
// values in the dialog's units, "Напряжение, кВ: 10; 12,5; 15" (a long list shows its ends).
QString StudyPreviewText(const std::vector<Study::TVariedParam>& varied, const QLocale& locale);

// "Серия_2026-05-14_09-30-05": a name no two studies started a second apart share.
QString DefaultStudyName(const QDateTime& when);

// A point's values in the dialog's units: "Напряжение = 12,5 кВ; Емкость = 0,1 мкФ".
QString PointValuesText(const Study::TStudy& study, int index, const QLocale& locale);

// The refused points, one line each: "Точка 3: Напряжение = 12,5 кВ — <reason>"; the reason's
// own lines are joined by a space after a full stop, by "; " otherwise.
QString RefusedPointsText(const Study::TStudy& study,
                          const std::vector<Study::TPointRefusal>& refused, const QLocale& locale);

} // namespace Study
