/* Stack files of arbitrary bytes: reading, stepping, adding and writing back. */
#include <stdint.h>

#include <string>

#include "data/stack.h"
#include "fuzz_util.h"
#include "records/ZubStack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int maxsize = size ? data[0] % 12 - 1 : 10; /* -1 .. 10, the stack switched off too */
    std::string file = writeScratch("stack.zub", data, size);
    ZubStack *stack = ZubStackNew(maxsize);
    stack_read(stack, file.c_str());
    for (int n : {0, 1, 7, 1000000}) {
        stack_push(stack, n);
        stack_pop(stack, n);
    }
    stack_add(stack, "/fuzz/dir");
    stack_write(stack, file.c_str());
    ZubStack *again = ZubStackNew(maxsize);
    stack_read(again, file.c_str());
    freeZubStack(again, 1);
    freeZubStack(stack, 1);
    return 0;
}
