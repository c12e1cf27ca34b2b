#pragma once
// Headband events for the fuzz programs: a generator that makes records of
// every event code, well formed or damaged (truncated, non-numeric, huge,
// wrong field counts, junk), from a stream of choices; and the judge that
// says, from the event table alone, whether the headband object must drop a
// record as malformed.
#include "platform/orv_bluetooth.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>

namespace fuzz {

// Where the generator's choices come from.
class Choices {
public:
    virtual ~Choices() = default;
    // A number from 0 to n - 1 (n > 0).
    virtual uint32_t below(uint32_t n) = 0;
    // No choices left: the caller stops generating.
    virtual bool exhausted() const { return false; }
    bool oneIn(uint32_t n) { return below(n) == 0; }
};

// Choices from a seeded generator: the same seed gives the same run.
class SeededChoices final : public Choices {
public:
    explicit SeededChoices(uint64_t seed) : random_(seed) {}
    uint32_t below(uint32_t n) override { return uint32_t(random_() % n); }

private:
    std::mt19937_64 random_;
};

// Choices read from the fuzzer's input, four bytes at most per choice; zero
// once the input is used up.
class ByteChoices final : public Choices {
public:
    explicit ByteChoices(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint32_t below(uint32_t n) override;
    bool exhausted() const override { return next_ >= bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t next_ = 0;
};

// How a record was made, for the run's figures.
enum class Shape { Wellformed, BadField, Truncated, FieldCount, Junk, Empty, Huge, kCount };
const char* shapeName(Shape shape);

struct GeneratedEvent {
    plat::OrvellEvent event;
    Shape shape = Shape::Wellformed;
};

// One event: a known code most of the time, else one the app has no use
// for or any number at all.
GeneratedEvent nextEvent(Choices& choices);

// Every code of the event table, then the codes the app ignores by name.
std::span<const int> knownCodes();
std::span<const int> unusedCodes();

// A field as a number the way the headband's texts write them: ASCII
// digits with an optional sign, point and exponent, blanks around it, and
// a finite value (an overflow or an underflow to zero is no number).
bool isNumberField(QStringView field);

// Whether the headband object must drop the record and count it as ignored.
// `sampling` is the object's isSampling when the record arrives (band data
// is read only while a session samples).
bool isMalformed(const plat::OrvellEvent& event, bool sampling);

// The state events whose "any other data" branch also takes an empty text:
// an empty record of these codes is valid.
bool takesEmptyData(int code);

} // namespace fuzz
