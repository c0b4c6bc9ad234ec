// The cfg file: exactly the 256 bytes of the parameter set, little-endian doubles.
#pragma once

#include "base/FileWriter.h"
#include "model/ModelParams.h"

#include <string>

namespace Model {

enum TCfgReadResult : int {
    CfgReadOk = 0,        // a 256-byte file, now the parameter set
    CfgReadWrongSize = 1, // a longer file: its first 256 bytes are now the parameter set
    CfgReadFailed = 2,    // missing, unreadable or shorter than 256 bytes: the set is unchanged
};

// Reads a cfg file into params and returns 0, 1 or 2. A failed read (2) leaves params exactly
// as they were: a truncated file must not leave the model half overwritten.
int ReadCfg(const std::string& path, TModelParams& params);

// Writes params as a cfg file, whole or not at all (an old file keeps its bytes on failure).
Base::TFileWriteResult WriteCfg(const std::string& path, const TModelParams& params);

// The 256 bytes of a parameter set in file order, and back.
void EncodeModelParams(const TModelParams& params, unsigned char (&bytes)[CfgFileSize]);
TModelParams DecodeModelParams(const unsigned char (&bytes)[CfgFileSize]);

} // namespace Model
