// The shipped units that keep the tree file fresh: systemd accepts them as written, and the
// service and the crontab line run a scan that works.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

using namespace zubtest;

namespace {

/* The template with the program path filled in, as the installation does. */
std::string configured(const std::string &name) {
    std::string text = read_file(std::string(ZUB_SOURCE_DIR) + "/schedule/" + name);
    for (size_t at; (at = text.find("@ZUB_PROGRAM@")) != std::string::npos;)
        text.replace(at, 13, ZUB_BINARY);
    for (size_t at; (at = text.find("@ZUB_WATCH_PROGRAM@")) != std::string::npos;)
        text.replace(at, 19, ZUB_WATCH_BINARY);
    return text;
}

TEST(Schedule, SystemdAcceptsTheUnits) {
    if (access("/usr/bin/systemd-analyze", X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze is not installed: the units are not checked";
    TempDir t;
    make_dirs(t / "run");
    chmod((t / "run").c_str(), 0700);
    write_file(t / "zub-scan.service", configured("zub-scan.service.in"));
    write_file(t / "zub-scan.timer", configured("zub-scan.timer"));
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", t / "run"}, {"HOME", t.path}};
    std::vector<std::string> verify{"/usr/bin/systemd-analyze", "--man=no", "verify",
                                    t / "zub-scan.service", t / "zub-scan.timer"};
    std::vector<std::string> user = verify;
    user.insert(user.begin() + 1, "--user");
    RunResult r = run_program(user, env);
    // Without a user manager to ask, the system manager's checks are the same for these.
    if (r.status != 0 && r.err.find("initialize manager") != std::string::npos)
        r = run_program(verify, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "warnings are faults in a shipped unit";
}

TEST(Schedule, SystemdAcceptsTheWatcherUnit) {
    if (access("/usr/bin/systemd-analyze", X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze is not installed: the unit is not checked";
    TempDir t;
    make_dirs(t / "run");
    chmod((t / "run").c_str(), 0700);
    std::string unit = configured("zub-watch.service.in");
    EXPECT_NE(unit.find("\nExecStart=" + std::string(ZUB_WATCH_BINARY) + "\n"), std::string::npos);
    write_file(t / "zub-watch.service", unit);
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", t / "run"}, {"HOME", t.path}};
    std::vector<std::string> verify{"/usr/bin/systemd-analyze", "--man=no", "verify",
                                    t / "zub-watch.service"};
    std::vector<std::string> user = verify;
    user.insert(user.begin() + 1, "--user");
    RunResult r = run_program(user, env);
    if (r.status != 0 && r.err.find("initialize manager") != std::string::npos)
        r = run_program(verify, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "warnings are faults in a shipped unit";
}

TEST(Schedule, ServiceAndCronLineRunAScan) {
    std::string service = configured("zub-scan.service.in");
    EXPECT_NE(service.find("\nExecStart=" + std::string(ZUB_BINARY) + " -S ${ZUB_SCAN_FROM} -GN\n"),
              std::string::npos);
    EXPECT_NE(service.find("\nEnvironment=ZUB_SCAN_FROM=%h\n"), std::string::npos);
    std::string cron = configured("zub-scan.cron.in");
    std::string line = cron.substr(cron.rfind('\n', cron.size() - 2) + 1);
    EXPECT_EQ(line, "17 3 * * * " + std::string(ZUB_BINARY) + " -s -GN >/dev/null 2>&1\n");

    // What the line runs builds the tree file of the home directory, and prints nothing
    // but the announcement.
    ZubHome h;
    make_dirs(h.home + "/work/src");
    RunResult r = h.run({"-s", "-GN"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(h.file("treedata.zub")),
              h.home + "\n" + h.home + "/work\n" + h.home + "/work/src\n");
}

}  // namespace
