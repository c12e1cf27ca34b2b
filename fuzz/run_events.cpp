// The seeded run of the headband event fuzzer: a fixed number of generated
// events from one seed through a started app, every record checked against
// the event table; the figures at the end. Exits 1 on any disagreement.
//
//   fuzz_orvell_events [--events N] [--seed S]
#include "fuzz/event_harness.h"
#include "support/headless.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long argument(int argc, char** argv, const char* name, long long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoll(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    prepareHeadlessProcess();
    const long long events = argument(argc, argv, "--events", 100000);
    const auto seed = static_cast<unsigned long long>(argument(argc, argv, "--seed", 1));
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Solvane"));
    // The app's own warnings (unreadable records, missing pictures) would drown the figures.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");

    QElapsedTimer clock;
    clock.start();
    fuzz::EventHarness harness;
    fuzz::SeededChoices choices(seed);
    harness.replayRegressions();
    const long long progressEvery = std::max(10000LL, events / 10);
    for (long long i = 0; i < events; ++i) {
        harness.step(choices);
        if ((i + 1) % progressEvery == 0)
            std::fprintf(stderr, "%lld events, %.1f s\n", i + 1, double(clock.elapsed()) / 1000);
    }
    const QStringList final = harness.finalFaults();
    const double seconds = double(clock.elapsed()) / 1000;

    const fuzz::Figures& f = harness.figures();
    std::printf("headband events: %lld from seed %llu in %.1f s (%.1f virtual minutes, %lld sessions)\n",
                f.events, seed, seconds, double(f.seconds) / 60, f.sessions);
    for (size_t s = 0; s < f.shapes.size(); ++s)
        std::printf("  %-24s %lld\n", fuzz::shapeName(fuzz::Shape(s)), f.shapes[s]);
    std::printf("  codes used               %zu\n", f.perCode.size());
    std::printf("malformed by the event table: %lld; ignored by the headband object: %lld\n", f.malformed,
                f.ignored);
    std::printf("empty state records taken: %lld, dropped: %lld\n", f.emptyStateTaken, f.emptyStateDropped);
    std::printf("malformed records checked for no effect: %lld\n", f.unchangedChecks);
    std::printf("disagreements: %lld\n", harness.faultCount() + qsizetype(final.size()));
    for (const QString& line : harness.faults()) std::printf("  %s\n", qPrintable(line));
    for (const QString& line : final) std::printf("  %s\n", qPrintable(line));
    return harness.faultCount() == 0 && final.isEmpty() ? 0 : 1;
}
