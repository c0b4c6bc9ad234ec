#include "model/ModelParams.h"

#include "model/ModelFields.h"

namespace Model {

TModelParams BurstModelDefaults() {
    TModelParams p{};
    p.Gen = {1e-4, 20000, 0.1, 1e-6};
    p.Mat = {2000, 2300, 1.5, 2300, 7.7e7, 1.7e10};
    p.TrMat = {1000, 2900, 1.5, 2900, 210, 1.1};
    p.Wire = {8900, 1.78e-8, 0.01, 1.85e-4, 5e6};
    p.Grid = {10000, 500000, 4e-5, 4e-5};
    p.Time = {1e-7, 3e-5, 1e-5, 5e-6};
    // The pressure take-off is switched off until a model sets it: it starts long after any
    // run's end and has no rate.
    p.Other = {1e7, 1e30, 0.0};
    return p;
}

TModelParams DefaultDialogModel() {
    TModelParams p{};
    for (const TDialogField& f : DialogFields())
        f.Store(p, ParseDialogNumber(f.DefaultText));
    return p;
}

} // namespace Model
