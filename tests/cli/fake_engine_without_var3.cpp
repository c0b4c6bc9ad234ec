// An engine library that lacks the variable VAR3: binding it must fail with the variable's
// message after VAR and VAR2 were found, and nothing in it may be called.
#include <cstdint>
#include <cstdlib>

extern "C" {
__attribute__((visibility("default"))) std::int32_t VAR = 0;
__attribute__((visibility("default"))) float VAR1 = 0;
__attribute__((visibility("default"))) std::int32_t VAR2 = 0;

__attribute__((visibility("default"))) std::int32_t
BURST_mp_INITFUNC(double*, double*, double*, double*, double*, double*, double*, char*) {
    std::abort();
}
__attribute__((visibility("default"))) double BURST_mp_BURSTCOUNT() {
    std::abort();
}
__attribute__((visibility("default"))) void BURST_mp_STOPCOUNT() {
    std::abort();
}
}
