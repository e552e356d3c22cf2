/* Tree files of arbitrary bytes: the line reader and the search over them. The first line
 * of the input is the fragment, the rest the file. */
#include <stdint.h>

#include <string>

#include "data/treereader.h"
#include "data/treesearch.h"
#include "fuzz_util.h"
#include "records/Text.h"
#include "records/nameset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find('\n');
    std::string fragment = input.substr(0, split).c_str();
    if (fragment.size() > 2000) fragment.resize(2000);
    std::string rest = split == std::string::npos ? "" : input.substr(split + 1);
    std::string file = writeScratch("rtdata.zub", (const uint8_t *)rest.data(), rest.size());

    nameset *lines = namesetNew();
    read_treefile(file.c_str(), lines, 1);
    nameset *perfect = namesetNew(), *wild = namesetNew(), *bans = namesetNew(),
            *filters = namesetNew();
    if (getSizeOfNamesetArray(lines) > 0) addToNamesetArray(textNew("*x*"), filters);
    for (int relative = 0; relative < 2; relative++)
        scanfile(fragment.c_str(), file.c_str(), relative, perfect, wild, lines, filters, relative,
                 0);
    freeNameset(lines, 1);
    freeNameset(perfect, 1);
    freeNameset(wild, 1);
    freeNameset(bans, 1);
    freeNameset(filters, 1);
    return 0;
}
