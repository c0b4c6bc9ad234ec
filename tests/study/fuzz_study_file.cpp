// Fuzz target: the study file reader. Any bytes must read or be refused without a crash or a
// large allocation, and whatever reads must write a file that reads back to the same study.
#include "study/StudyFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Study;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TStudyRead first =
        ParseStudy(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!first.Study) {
        if (first.Error.empty()) __builtin_trap();
        return 0;
    }
    if (first.Study->Points.size() > std::size_t(MaxStudyPoints)) __builtin_trap();
    // Numbers may be written otherwise ("1e4" for 10000); once written, the text is settled.
    const std::string once = FormatStudy(*first.Study);
    const TStudyRead second = ParseStudy(once);
    if (!second.Study || *second.Study != *first.Study) __builtin_trap();
    if (FormatStudy(*second.Study) != once) __builtin_trap();
    return 0;
}
