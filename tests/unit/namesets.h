/* Test helpers between namesets and string vectors. */
#ifndef ZUB_TEST_NAMESETS_H
#define ZUB_TEST_NAMESETS_H

#include <string>
#include <vector>

#include "records/Text.h"
#include "records/nameset.h"

namespace zubtest {

/* A new set owning copies of the strings. */
inline nameset *setOf(const std::vector<std::string> &items) {
    nameset *set = namesetNew();
    for (const auto &s : items) addToNamesetArray(textNew(s.c_str()), set);
    return set;
}

inline std::vector<std::string> contents(nameset *set) {
    std::vector<std::string> out;
    for (int i = 0; i < getSizeOfNamesetArray(set); i++) {
        const char *s = elementAtNamesetArray(i, set);
        out.push_back(s ? s : "(null)");
    }
    return out;
}

}  // namespace zubtest

#endif
