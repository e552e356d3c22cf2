/* Alias files of arbitrary bytes; the first line of the input is the fragment. */
#include <stdint.h>

#include <string>

#include "data/alias.h"
#include "fuzz_util.h"
#include "records/nameset.h"

// Scans one scratch file, made from what follows the first newline, twice into the same two sets,
// so the second scan starts with the first one's results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find('\n');
    // Going through c_str() ends the fragment at an embedded NUL; without a newline the whole
    // input is the fragment and the file is empty.
    std::string fragment = input.substr(0, split).c_str();
    std::string rest = split == std::string::npos ? "" : input.substr(split + 1);
    std::string file = writeScratch("alias.zub", (const uint8_t *)rest.data(), rest.size());
    nameset *perfect = namesetNew(), *wild = namesetNew();
    scanaliasfile(fragment.c_str(), file.c_str(), perfect, wild, 0);
    scanaliasfile(fragment.c_str(), file.c_str(), perfect, wild, 1);
    freeNameset(perfect, 1);
    freeNameset(wild, 1);
    return 0;
}
