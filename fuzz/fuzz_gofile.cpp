/* Quoting of arbitrary paths for the go script: whatever the path holds, the script is
 * either the empty one or at most three lines with the path inside one pair of quotes. */
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/common.h"
#include "data/gofile.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[DD_MAXPATH];
    size_t len = size < DD_MAXPATH - 1 ? size : DD_MAXPATH - 1;
    memcpy(path, data, len);
    path[len] = '\0';
    quoteString(path);
    if (strlen(path) > DD_MAXPATH - 1) __builtin_trap();
    std::string go = scratchDir() + "/zubgo.cmd";
    int changed = size > 0 && data[0] & 1;
    writeGoFile(go.c_str(), &changed, "c:", path, "", 1, 0);
    FILE *f = fopen(go.c_str(), "rb");
    if (!f) return 0;
    char buf[4096];
    size_t got = fread(buf, 1, sizeof buf, f);
    fclose(f);
    std::string script(buf, got);
    if (script == "\n") return 0;
    size_t lines = 0;
    for (char c : script) lines += c == '\n';
    if (lines > 3 || script.back() != '\n') __builtin_trap();
    size_t quote = script.find('"');
    if (quote == std::string::npos || script.find('"', quote + 1) != script.size() - 2)
        __builtin_trap(); /* exactly one pair, closing the last line */
    return 0;
}
