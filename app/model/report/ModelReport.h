// The model report "ReadmeModel.txt": a readable listing of the parameter set that was
// calculated, written next to the cfg copy in every calculation directory.
#pragma once

#include "base/FileWriter.h"
#include "model/ModelParams.h"

#include <string>

namespace Model {

inline constexpr const char* ModelReportFileName = "ReadmeModel.txt";

// The report's bytes: Windows-1251 text, "\n" line ends, numbers with a decimal point in every
// locale, labels right-aligned in 40 bytes of the code page.
std::string FormatReport(const TModelParams& params);

// Writes the report to path, whole or not at all (an old file keeps its bytes on failure).
Base::TFileWriteResult WriteReport(const std::string& path, const TModelParams& params);

} // namespace Model
