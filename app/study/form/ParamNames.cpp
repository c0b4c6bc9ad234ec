#include "study/form/ParamNames.h"

#include "model/form/ModelForm.h"

namespace Study {

namespace {

// How many boxes of the dialog carry this label. The two media's "Коэффициент b" differ only in
// their first letter's case, which a reader does not take for a difference.
int LabelUses(const QString& label) {
    int uses = 0;
    for (const Model::TFormPage& page : Model::ModelFormPages())
        for (const Model::TFormGroup& group : page.Groups)
            for (const Model::TFormRow& row : group.Rows)
                uses += QString::fromUtf8(row.Label).compare(label, Qt::CaseInsensitive) == 0;
    return uses;
}

} // namespace

QString TParamName::Heading() const {
    return Unit.isEmpty() ? Label : Label + QStringLiteral(", ") + Unit;
}

TParamName ParamNameOf(int field) {
    const Model::TFormPlace place = Model::FindFormField(field);
    if (!place.Row) return {};
    TParamName name{QString::fromUtf8(place.Row->Label), QString::fromUtf8(place.Row->Unit)};
    if (LabelUses(name.Label) > 1)
        name.Label += QStringLiteral(" (") +
                      QString::fromUtf8(Model::ModelFormPages()[std::size_t(place.Page)].Caption) +
                      QStringLiteral(")");
    return name;
}

} // namespace Study
