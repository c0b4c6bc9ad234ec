// Writes the default model, the model dialog's default values, as a cfg file.
#include "model/CfgFile.h"

#include <cstdio>

using namespace Model;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cfg\n", argv[0]);
        return 2;
    }
    if (!WriteCfg(argv[1], DefaultDialogModel())) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
