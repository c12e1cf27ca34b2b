// The libFuzzer entry of the headband event fuzzer: each input is read as
// the generator's choices, so the fuzzer's mutations become other events,
// field kinds and session steps. A disagreement with the event table
// aborts, so libFuzzer keeps the input that shows it.
#include "fuzz/event_harness.h"
#include "support/headless.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kEventsPerInput = 4096;

// libFuzzer calls in without any state of ours, so the started app lives
// for the process: its start-up costs more than many inputs. It goes (with
// its temporary folder) when the process exits; the application object
// stays, since Qt's own globals may be gone by the time it would be
// destroyed.
fuzz::EventHarness*& harness() {
    static fuzz::EventHarness* h = nullptr;
    return h;
}

void finish() {
    fuzz::EventHarness* h = harness();
    if (!h) return;
    const QStringList final = h->finalFaults();
    const fuzz::Figures& f = h->figures();
    std::fprintf(stderr,
                 "headband events: %lld (%lld malformed by the event table, %lld ignored by the headband object, "
                 "%lld empty state records taken, %lld dropped), %lld disagreements\n",
                 f.events, f.malformed, f.ignored, f.emptyStateTaken, f.emptyStateDropped,
                 h->faultCount() + qsizetype(final.size()));
    for (const QString& line : final) std::fprintf(stderr, "  %s\n", qPrintable(line));
    harness() = nullptr;
    delete h;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    prepareHeadlessProcess();
    new QApplication(*argc, *argv);
    QApplication::setApplicationName(QStringLiteral("Solvane"));
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    harness() = new fuzz::EventHarness;
    if (!harness()->replayRegressions()) std::abort();
    std::atexit(finish);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EventHarness& h = *harness();
    fuzz::ByteChoices choices({data, size});
    for (int i = 0; i < kEventsPerInput && !choices.exhausted(); ++i) {
        if (!h.step(choices)) {
            for (const QString& line : h.faults()) std::fprintf(stderr, "fault: %s\n", qPrintable(line));
            std::abort();
        }
    }
    return 0;
}
