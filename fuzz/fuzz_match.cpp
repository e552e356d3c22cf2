/* The wildcard matcher on arbitrary strings and patterns. */
#include <stdint.h>

#include <string>

#include "base/match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find('\n');
    std::string pattern = input.substr(0, split);
    std::string text = split == std::string::npos ? "" : input.substr(split + 1);
    pattern = pattern.c_str(); /* up to an embedded NUL, as C strings are */
    text = text.c_str();
    int a = dd_match(text.c_str(), pattern.c_str(), 0);
    int b = dd_match(text.c_str(), pattern.c_str(), 1);
    (void)a;
    (void)b;
    dd_iswild(pattern.c_str());
    return 0;
}
