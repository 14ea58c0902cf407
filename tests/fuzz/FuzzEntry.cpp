// The libFuzzer entry of one harness; OSTRA_FUZZ_BODY names its body.
#include <cstdlib>

#include "FuzzBodies.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::OSTRA_FUZZ_BODY(data, size))
        std::abort();
    return 0;
}
