/* The looser match and the accent folding on arbitrary fragments and paths, in the C
 * locale and in a UTF-8 one (picked by the input's first byte). */
#include <locale.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/loosematch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    setlocale(LC_CTYPE, data[0] & 1 ? "C.UTF-8" : "C");
    std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    size_t split = input.find('\n');
    std::string fragment = input.substr(0, split);
    std::string path = split == std::string::npos ? "" : input.substr(split + 1);
    fragment = fragment.c_str(); /* up to an embedded NUL, as C strings are */
    path = path.c_str();

    std::string folded(path.size() + 1, '\0');
    size_t n = foldAccents(&folded[0], path.c_str(), path.size());
    if (n > path.size() || strlen(folded.c_str()) != n) __builtin_trap();

    for (int icase = 0; icase < 2; icase++) {
        LoosePattern p;
        looseCompile(&p, fragment.c_str(), icase);
        looseMatch(&p, path.c_str(), path.size());
        looseFree(&p);
    }
    return 0;
}
