// The physical checks of a parameter set in the model dialog's own words: a refused value is
// named by its box's label, shown in the box's unit and the user's locale, with its page, so the
// user finds it where it was typed.
//
//     for (const TParamProblem& p : CheckPhysics(model.Params))
//         dialogs.Inform(this, PhysicsProblemText(p, QLocale()), "Ошибка", TMsgIcon::Error);
#pragma once

#include "model/ModelChecks.h"

#include <QLocale>
#include <QString>

namespace Model {

// "Параметр «Ёмкоcть батареи» (страница «Генератор») = -1 мкФ недопустим: значение должно
// быть больше 0." The two CoefA values, which have no box, are named "Коэффициент a" of their
// medium's page and shown in m/s. A material extent shorter than one cell is refused as the
// engine's set-up refuses such a transfer medium: ModelRefusedLeadRu, then the runner's text.
QString PhysicsProblemText(const TParamProblem& problem, const QLocale& locale);

} // namespace Model
