/* The whole run on arbitrary command lines (NUL-separated arguments), in a home of its own.
 * Options that act on paths outside that home (scans, making and removing directories, the
 * go-script directory) are left out: they would act on the real disk. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/zub.h"
#include "fuzz_util.h"

/* Also special files, which could be read forever (a value such as /dev/zero). */
static bool dangerous(const std::string &arg) {
    for (const char *special : {"dev", "proc", "sys", "fd"})
        if (arg.find(special) != std::string::npos) return true;
    static const char *const prefixes[] = {"-r", "-m", "-M", "-s", "-S", "-A", "-E", "+S", "-G"};
    for (const char *p : prefixes)
        if (arg.compare(0, strlen(p), p) == 0) return arg != "-GN";
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string home;
    if (home.empty()) {
        home = scratchDir() + "/home";
        mkdir(home.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        unsetenv("ZUBHOME");
        unsetenv("TERM");
        std::string tree = home + "/treedata.zub";
        FILE *f = fopen(tree.c_str(), "w");
        fprintf(f, "%s\n%s/a\n/tmp\n", home.c_str(), home.c_str());
        fclose(f);
        mkdir((home + "/a").c_str(), 0700);
    }
    std::vector<std::string> args{"zub"};
    std::string cur;
    for (size_t i = 0; i < size && args.size() < 16; i++) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += (char)data[i];
        }
    }
    if (!cur.empty()) args.push_back(cur);
    std::vector<char *> argv;
    for (auto &a : args)
        if (!dangerous(a)) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    if (chdir(home.c_str()) != 0) abort();
    zub_main((int)argv.size() - 1, argv.data());
    return 0;
}
