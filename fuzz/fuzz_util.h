/* Helpers shared by the fuzz targets: a private scratch directory and file writing. */
#ifndef ZUB_FUZZ_UTIL_H
#define ZUB_FUZZ_UTIL_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

/* A directory of the fuzzer's own, made once per process. */
inline const std::string &scratchDir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/zubfuzz.XXXXXX";
        if (!mkdtemp(tmpl)) abort();
        dir = tmpl;
    }
    return dir;
}

inline std::string writeScratch(const char *name, const uint8_t *data, size_t size) {
    std::string path = scratchDir() + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
    return path;
}

#endif
