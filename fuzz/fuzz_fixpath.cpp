/* Path normalisation into buffers of every size, checked for its invariants. */
#include <stdint.h>
#include <string.h>

#include <vector>

#include "base/wfixpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    int bufsize = 1 + data[0] % 64 * 16; /* 1 .. 1009: small buffers find overruns */
    data++;
    size--;
    std::vector<char> buf(bufsize);
    size_t len = size < (size_t)bufsize - 1 ? size : bufsize - 1;
    memcpy(buf.data(), data, len);
    buf[len] = '\0';
    zub_fixpath(buf.data(), bufsize);
    size_t out = strnlen(buf.data(), bufsize);
    if (out >= (size_t)bufsize) __builtin_trap(); /* must stay terminated */
    return 0;
}
