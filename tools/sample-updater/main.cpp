// A stand-in for the launcher's external updater: prints each argument it was
// started with on a line of its own ("updater: ARG") and exits 0. When
// QEL_SAMPLE_UPDATER_LOG names a file, the lines are also appended there, so
// a test can see a run that nobody waited for.

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* logPath = std::getenv("QEL_SAMPLE_UPDATER_LOG");
    FILE* log = (logPath && *logPath) ? std::fopen(logPath, "a") : nullptr;
    for (int i = 1; i < argc; ++i) {
        std::printf("updater: %s\n", argv[i]);
        if (log) std::fprintf(log, "updater: %s\n", argv[i]);
    }
    if (log) std::fclose(log);
    return 0;
}
