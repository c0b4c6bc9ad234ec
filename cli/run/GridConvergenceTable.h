// The runner's words for a grid convergence study (convergence/GridConvergence.h): the table of
// the quantities on the three grids with their changes and observed orders, and why a study
// whose finest grid does not fit is refused.
//
//     const Convergence::TFinestGridFit fit = Convergence::CheckFinestGrid(params);
//     if (!fit.Fits()) { std::cerr << FinestGridRefusalText(fit); return 2; }
//     std::cout << FormatGridConvergence(Convergence::RunGridConvergence(params, dir, onRun));
#pragma once

#include "convergence/GridConvergence.h"

#include <string>

namespace Cli {

// Why the finest grid cannot be run, naming the shorter material extent (or transfer-medium
// extent) that would fit when the grid is too large.
std::string FinestGridRefusalText(const Convergence::TFinestGridFit& fit);

// The table: one line per quantity with its three values, the relative changes h -> h/2 and
// h/2 -> h/4, and the observed order, or "–" where no order can be read (with a note below the
// table that says why). A missing value prints as "-".
std::string FormatGridConvergence(const Convergence::TGridConvergence& study);

} // namespace Cli
