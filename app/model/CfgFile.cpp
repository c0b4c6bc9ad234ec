/*
 * Stores a model parameter set as a fixed-size binary file: each parameter, in ModelParamInfos
 * order, becomes the eight bytes of its double, least significant first. Reading reverses this and
 * tells a short, exact or longer file apart. Writing encodes the set and hands the bytes to
 * WriteWholeFile.
 */
#include "model/CfgFile.h"

#include "model/ModelFields.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Model {
using namespace Base;

namespace {

// Closes the file on every return of ReadCfg; unique_ptr never calls the deleter for a null
// pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

void EncodeModelParams(const TModelParams& params, unsigned char (&bytes)[CfgFileSize]) {
    std::size_t pos = 0;
    for (const TParamInfo& info : ModelParamInfos()) {
        const auto bits = std::bit_cast<std::uint64_t>(info.Get(params));
        for (int b = 0; b < 8; ++b)
            bytes[pos++] = static_cast<unsigned char>(bits >> (8 * b));
    }
}

TModelParams DecodeModelParams(const unsigned char (&bytes)[CfgFileSize]) {
    TModelParams params{};
    std::size_t pos = 0;
    for (const TParamInfo& info : ModelParamInfos()) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= static_cast<std::uint64_t>(bytes[pos++]) << (8 * b);
        info.Ref(params) = std::bit_cast<double>(bits);
    }
    return params;
}

int ReadCfg(const std::string& path, TModelParams& params) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return CfgReadFailed;
    unsigned char bytes[CfgFileSize];
    const std::size_t got = std::fread(bytes, 1, CfgFileSize, f.get());
    if (got < CfgFileSize) return CfgReadFailed;
    // One byte more tells a longer file from an exact one without trusting a size query.
    unsigned char extra;
    const bool longer = std::fread(&extra, 1, 1, f.get()) == 1;
    // Decoding only after a full read leaves params untouched on every failure return.
    params = DecodeModelParams(bytes);
    return longer ? CfgReadWrongSize : CfgReadOk;
}

TFileWriteResult WriteCfg(const std::string& path, const TModelParams& params) {
    unsigned char bytes[CfgFileSize];
    EncodeModelParams(params, bytes);
    return WriteWholeFile(path,
                          std::string_view(reinterpret_cast<const char*>(bytes), CfgFileSize));
}

} // namespace Model
