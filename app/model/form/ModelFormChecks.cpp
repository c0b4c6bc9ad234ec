/*
 * Turns one refusal from the physical checks into a sentence in the dialog's own terms. NameOf
 * looks for the dialog field whose box offset or CoefA offset equals the refused parameter's
 * offset. It takes that field's page caption, row label and unit, and rescales the value into the
 * box's unit. ValueText writes the value in the user's locale. PhysicsProblemText then joins name,
 * page, value, unit and the allowed range, except for the one-cell case, which is worded as the
 * engine's refusal.
 */
#include "model/form/ModelFormChecks.h"

#include "model/form/ModelForm.h"

#include <cmath>

namespace Model {

namespace {

struct TNamedValue {
    QString Label, Page, Unit;
    double Shown = 0;
};

// The box that holds the parameter, or its medium's page for a CoefA.
TNamedValue NameOf(const TParamProblem& problem) {
    const auto fields = DialogFields();
    const std::size_t offset = problem.Param->Offset;
    const auto pages = ModelFormPages();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const TDialogField& f = fields[i];
        const bool box = f.Offset == offset;
        const bool coefA = f.CoefAOffset == offset;
        if (!box && !coefA) continue;
        const TFormPlace place = FindFormField(i);
        TNamedValue n;
        n.Page = place.Page >= 0 ? QString::fromUtf8(pages[place.Page].Caption) : QString();
        // When a field matches both ways, the CoefA reading wins. The value is shown unscaled,
        // since it is already in m/s.
        if (coefA) {
            n.Label = QStringLiteral("Коэффициент a");
            n.Unit = QStringLiteral("м/с");
            n.Shown = problem.Value;
            return n;
        }
        n.Label = place.Row ? QString::fromUtf8(place.Row->Label) : QString::fromUtf8(f.EditName);
        n.Unit = place.Row ? QString::fromUtf8(place.Row->Unit) : QString();
        // The diameter box shows twice the held radius in mm: a radius of 0.0001 shows as 0.2.
        // Every other box shows the held value divided by its Factor.
        n.Shown = f.IsDiameter ? problem.Value * 2 * 1000 : problem.Value / f.Factor;
        return n;
    }
    // No field matches: the parameter's full name, with no page or unit, and the value unscaled.
    return {QString::fromStdString(problem.Param->FullName()), {}, {}, problem.Value};
}

QString ValueText(double v, const QLocale& locale) {
    // When FormNumberText gives no text, NaN is named as such, and any other value is named by its
    // sign as an infinity.
    if (auto text = FormNumberText(v, locale)) return *text;
    if (std::isnan(v)) return QStringLiteral("не число");
    return v > 0 ? QStringLiteral("+бесконечность") : QStringLiteral("-бесконечность");
}

} // namespace

QString PhysicsProblemText(const TParamProblem& problem, const QLocale& locale) {
    // Worded as the engine's set-up refusal of a transfer medium shorter than one cell.
    if (problem.Kind == TProblemKind::ShorterThanOneCell)
        return QString::fromUtf8(ModelRefusedLeadRu) + QStringLiteral("\n") +
               QString::fromStdString(RunnerProblemText(problem));
    const TNamedValue n = NameOf(problem);
    QString text = QStringLiteral("Параметр «") + n.Label + QStringLiteral("»");
    if (!n.Page.isEmpty()) text += QStringLiteral(" (страница «") + n.Page + QStringLiteral("»)");
    text += QStringLiteral(" = ") + ValueText(n.Shown, locale);
    if (!n.Unit.isEmpty()) text += QStringLiteral(" ") + n.Unit;
    text += QStringLiteral(" недопустим: значение должно быть ");
    // A range of AnyFinite gives "конечным числом". A non-finite value under a bounded range gives
    // "конечным числом, " followed by the range text. A finite value under a bounded range gives
    // the range text alone.
    if (problem.Range == TAllowedRange::AnyFinite || !std::isfinite(problem.Value))
        text += QStringLiteral("конечным числом");
    if (problem.Range != TAllowedRange::AnyFinite) {
        if (!std::isfinite(problem.Value)) text += QStringLiteral(", ");
        text += QString::fromUtf8(RangeTextRu(problem.Range));
    }
    return text + QStringLiteral(".");
}

} // namespace Model
