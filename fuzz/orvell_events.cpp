#include "fuzz/orvell_events.h"

#include "headband/orvell_stats.h"

#include <QStringList>
#include <array>
#include <charconv>
#include <climits>
#include <string>

namespace fuzz {

namespace C = plat::OrvellCode;

namespace {

constexpr std::array kKnown{C::BLUETOOTHUPDATE, C::ORVELLCONNECT,   C::LOADEDPROFILE,  C::STATES,
                            C::BANDLEVELS,      C::BANDNAMES,       C::BANDDATA,       C::BATTERYLEVEL,
                            C::SIGNALQUALITY,   C::SENSOROFF,       C::CONTACT,        C::MASTERGAIN,
                            C::MEANFREQUENCY,   C::PEAKFREQUENCY,   C::RSSI,           C::LIBRARYVERSION,
                            C::FIRMWAREVERSION, C::SERIALNUMBER,    C::DEVICELIST,     C::LOGININFO,
                            C::PERMISSION,      C::LOCATIONSERVICE, C::PAIRINGMODE};
constexpr std::array kUnused{1600, 2000, 5000, 7000, 7100, 7200, 8550, 9200};

template <typename T, size_t N>
const T& pick(Choices& c, const std::array<T, N>& from) {
    return from[c.below(uint32_t(N))];
}

// --- fields -----------------------------------------------------------------

// A whole number or a two-decimal number from lo to hi.
QString plainNumber(Choices& c, int lo, int hi) {
    const int whole = lo + int(c.below(uint32_t(hi - lo + 1)));
    if (c.oneIn(2)) return QString::number(whole);
    return QString::number(whole) + u'.' + QString::number(c.below(100)).rightJustified(2, u'0');
}

// A number the way a headband may write one, mostly in its usual range.
QString numberText(Choices& c, int lo, int hi) {
    static const std::array<const char*, 12> extremes{
        "1e300", "-1.7976931348623157e308", "1.7976931348623157e308", "123456789012345678901234567890",
        "9007199254740993", "4.9e-324", "-0", "0.000", "2.2250738585072014e-308", "-1e-300", "0e999", "1e-307"};
    static const std::array<const char*, 10> forms{"+%1", " %1", "%1 ", "\t%1\n", "%1.", "%1e0",
                                                   "%1E+00", "000%1", "%1.0000", "%1e-0"};
    switch (c.below(24)) {
    case 0: return QString::fromLatin1(pick(c, extremes));
    case 1: return QStringLiteral("-") + plainNumber(c, lo, hi);
    case 2: return QString::fromLatin1(pick(c, forms)).arg(lo + int(c.below(uint32_t(hi - lo + 1))));
    case 3: return QStringLiteral("1") + QString(int(c.below(300)), u'0');             // up to 1e299
    case 4: return QStringLiteral("0.") + QString(int(c.below(300)), u'0') + u'7';    // down to 7e-301
    case 5: return QStringLiteral(".") + QString::number(c.below(1000));
    default: return plainNumber(c, lo, hi);
    }
}

// A field where a number belongs that is no number.
QString badNumber(Choices& c) {
    static const std::array<const char16_t*, 34> bad{
        u"",      u" ",        u"abc",    u"nan",   u"NaN",   u"inf",    u"-inf",     u"Infinity", u"1e999",
        u"-1e999", u"1e-400",  u"0x1A",   u"1.2.3", u"--1",   u"+-1",    u"1e",       u"e5",       u".",
        u"-",     u"five",     u"1 2",    u"\u0663", u"\uFF11", u"1_000", u"true",    u"null",     u"5abc",
        u"5%",    u"1e+",      u".e1",    u"\u00A0", u"1\u00002", u"\xD800", u"\u20AC5"};
    switch (c.below(8)) {
    case 0: return QString(int(309 + c.below(200)), u'9');   // beyond the largest double
    case 1: return QStringLiteral("0.") + QString(int(330 + c.below(100)), u'0') + u'1';   // underflows to zero
    default: return QString::fromUtf16(pick(c, bad));
    }
}

// Text from an alphabet that holds the separators, number characters,
// letters, blanks, NUL, non-Latin letters and a lone surrogate.
QString junk(Choices& c, int length) {
    static const std::array<char16_t, 28> alphabet{u'0', u'1', u'5', u'9', u'.', u',', u',', u'-', u'+', u'e',
                                                  u'E', u' ', u'\t', u'\n', u'a', u'x', u'N', u'i', u'\0', u'"',
                                                  u'\\', u'%', 0x00E9, 0x4E2D, 0xD83D, 0xDE00, 0xD800, 0xFFFF};
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) out += QChar(pick(c, alphabet));
    return out;
}

QString text(Choices& c) {
    static const std::array<const char*, 8> texts{"EEG", "1.9.4", "ORV10001", "Delta", "x", "user,auth",
                                                  "Orvell 2", "0"};
    return c.oneIn(4) ? junk(c, int(c.below(24))) : QString::fromLatin1(pick(c, texts));
}

QStringList numbers(Choices& c, int count, int lo, int hi) {
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) out << numberText(c, lo, hi);
    return out;
}

// --- well-formed records ------------------------------------------------------

QStringList wellFormed(Choices& c, int code) {
    static const std::array<const char*, 7> states{"0", "1", "2", "3", "4", "5", "1.0"};
    static const std::array<const char*, 6> flags{"0", "1", " 1", "2", "true", "-1"};
    static const std::array<const char*, 7> contact{"1,1", "true,true", "0,1", "1,0", "0,0", " 1,1", "1,1,1"};
    static const std::array<const char*, 5> batteryStates{"0", "1", "2", "3", "charging"};
    switch (code) {
    case C::BLUETOOTHUPDATE:
        return {c.oneIn(4) ? numberText(c, -1, 7) : QString::fromLatin1(pick(c, states))};
    case C::ORVELLCONNECT:
    case C::PERMISSION:
    case C::PAIRINGMODE:
    case C::LOCATIONSERVICE:
        return {c.oneIn(5) ? text(c) : QString::fromLatin1(pick(c, flags))};
    case C::STATES: return numbers(c, 23, 0, 2);
    case C::BANDLEVELS: return numbers(c, c.oneIn(8) ? 10 : 9, 0, 200);
    case C::BANDNAMES: {
        QStringList names;
        for (int i = 0; i < 9; ++i) names << text(c);
        return names;
    }
    case C::BANDDATA: return numbers(c, c.oneIn(8) ? int(c.below(40)) + 1 : 23, 0, 100);
    case C::BATTERYLEVEL:
        return {QString::fromLatin1(pick(c, batteryStates)), numberText(c, 3, 5), numberText(c, 0, 100)};
    case C::SIGNALQUALITY: return {numberText(c, 0, 100)};
    case C::SENSOROFF: return {QString::fromLatin1(pick(c, contact))};
    case C::CONTACT: {
        QStringList f = numbers(c, 2, 0, 1);
        f << numbers(c, 2, 0, 999) << numbers(c, 2, 0, 100);
        const int raw = int(c.below(7));
        for (int i = 0; i < raw; ++i) f << text(c);
        return f;
    }
    case C::MASTERGAIN: return {numberText(c, 5, 100)};
    case C::MEANFREQUENCY: return numbers(c, c.oneIn(8) ? 9 + int(c.below(4)) : 9, 5, 20);
    case C::PEAKFREQUENCY: return {numberText(c, 0, 40)};
    case C::RSSI: return {numberText(c, -100, 0)};
    case C::DEVICELIST: {
        QStringList serials;
        const int n = int(c.below(5));
        for (int i = 0; i < n; ++i) serials << QStringLiteral("ORV%1").arg(10000 + c.below(90000));
        return serials;
    }
    case C::LOGININFO: return {text(c), text(c)};
    default: return {text(c)};   // versions, serial, profile name, unknown codes
    }
}

// Mostly the streams, as a headband sends them (several records a second
// each, state events now and then), but every code often.
int pickCode(Choices& c) {
    static constexpr std::array kStreams{C::BANDLEVELS, C::BANDDATA, C::MEANFREQUENCY,
                                         C::CONTACT,    C::STATES,   C::SIGNALQUALITY};
    const uint32_t r = c.below(100);
    if (r < 75) return pick(c, kStreams);
    if (r < 90) return pick(c, kKnown);
    if (r < 96) return pick(c, kUnused);
    // A hundred codes spread over the whole range: the headband object counts
    // records per code, so an endless variety would only measure that count.
    static const std::array<int, 6> odd{0, -1, INT_MIN, INT_MAX, 1001, 7401};
    return c.oneIn(2) ? pick(c, odd) : int(uint32_t(c.below(100)) * 42949673u);
}

// The field of a record where a number is read, for the bad-field shape.
qsizetype numericField(Choices& c, int code, qsizetype fieldCount) {
    switch (code) {
    case C::BANDLEVELS:
    case C::MEANFREQUENCY: return c.below(9);
    case C::CONTACT: return c.below(6);
    case C::BATTERYLEVEL: return 1 + c.below(2);
    default: return fieldCount > 0 ? qsizetype(c.below(uint32_t(fieldCount))) : 0;
    }
}

// The comma-separated fields of a record, without copying them.
class Fields {
public:
    explicit Fields(QStringView data) : data_(data) {}
    // The next field; false after the last one. A record without commas is one field.
    bool next(QStringView* field) {
        if (done_) return false;
        const qsizetype comma = data_.indexOf(u',', from_);
        if (comma < 0) {
            *field = data_.mid(from_);
            done_ = true;
        } else {
            *field = data_.mid(from_, comma - from_);
            from_ = comma + 1;
        }
        return true;
    }

private:
    QStringView data_;
    qsizetype from_ = 0;
    bool done_ = false;
};

// The record has at least `count` fields and the first `count` are numbers.
bool leadingNumbers(QStringView data, qsizetype count) {
    Fields fields(data);
    QStringView f;
    for (qsizetype i = 0; i < count; ++i)
        if (!fields.next(&f) || !isNumberField(f)) return false;
    return true;
}

// Every field up to the `limit`th is a number.
bool numbersUpTo(QStringView data, qsizetype limit) {
    Fields fields(data);
    QStringView f;
    for (qsizetype i = 0; i < limit && fields.next(&f); ++i)
        if (!isNumberField(f)) return false;
    return true;
}

bool isWholeStateNumber(QStringView data) {
    if (!isNumberField(data)) return false;
    const double v = data.trimmed().toDouble();
    return v >= 0 && v <= 5 && v == double(int(v));
}

bool isBatteryRecord(QStringView data) {
    Fields fields(data);
    QStringView state, volts, percent;
    return fields.next(&state) && !state.trimmed().isEmpty() && fields.next(&volts) && isNumberField(volts) &&
           fields.next(&percent) && isNumberField(percent);
}

} // namespace

uint32_t ByteChoices::below(uint32_t n) {
    // Only as many bytes as the range needs, so that small choices cost one byte.
    uint64_t v = 0;
    for (uint64_t range = 1; range < n && next_ < bytes_.size(); range <<= 8) v = (v << 8) | bytes_[next_++];
    return uint32_t(v % n);
}

const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::Wellformed: return "well formed";
    case Shape::BadField: return "non-numeric field";
    case Shape::Truncated: return "truncated";
    case Shape::FieldCount: return "fields missing or extra";
    case Shape::Junk: return "random text";
    case Shape::Empty: return "empty";
    case Shape::Huge: return "huge";
    case Shape::kCount: break;
    }
    return "?";
}

std::span<const int> knownCodes() { return kKnown; }
std::span<const int> unusedCodes() { return kUnused; }

GeneratedEvent nextEvent(Choices& c) {
    GeneratedEvent g;
    const int code = pickCode(c);
    g.event.index = code;
    QStringList fields = wellFormed(c, code);
    const uint32_t r = c.below(100);
    if (r < 45) {
        g.shape = Shape::Wellformed;
    } else if (r < 60) {
        g.shape = Shape::BadField;
        const qsizetype i = numericField(c, code, fields.size());
        while (fields.size() <= i) fields << QString();
        fields[i] = badNumber(c);
    } else if (r < 70) {
        g.shape = Shape::Truncated;
        const QString whole = fields.join(u',');
        g.event.data = whole.left(whole.isEmpty() ? 0 : qsizetype(c.below(uint32_t(whole.size()))));
        return g;
    } else if (r < 80) {
        g.shape = Shape::FieldCount;
        if (c.oneIn(2) && !fields.isEmpty()) {
            fields = fields.mid(0, qsizetype(c.below(uint32_t(fields.size()))));
        } else {
            const int extra = 1 + int(c.below(20));
            for (int i = 0; i < extra; ++i) fields << (c.oneIn(2) ? numberText(c, 0, 100) : text(c));
        }
    } else if (r < 90) {
        g.shape = Shape::Junk;
        g.event.data = junk(c, int(c.below(64)));
        return g;
    } else if (r < 95) {
        g.shape = Shape::Empty;
        return g;
    } else {
        g.shape = Shape::Huge;
        if (c.oneIn(500)) {
            // One field of 100 000 characters: digits, or junk.
            const int n = 100000;
            fields = {c.oneIn(2) ? QStringLiteral("1.") + QString(n, u'3') : junk(c, n)};
        } else {
            const int copies = 1 + int(c.below(200));
            const QStringList one = fields;
            for (int i = 0; i < copies; ++i) fields << one;
        }
    }
    g.event.data = fields.join(u',');
    return g;
}

bool isNumberField(QStringView field) {
    const QStringView t = field.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    auto digit = [&] { return i < n && t[i] >= u'0' && t[i] <= u'9'; };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    bool digits = false;
    for (; digit(); ++i) digits = true;
    if (i < n && t[i] == u'.')
        for (++i; digit(); ++i) digits = true;
    if (!digits) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        if (!digit()) return false;
        while (digit()) ++i;
    }
    if (i != n) return false;
    // The value must be finite and not an underflow to zero.
    const QStringView number = t.front() == u'+' ? t.mid(1) : t;
    char small[64];
    std::string large;
    char* ascii = small;
    if (number.size() > qsizetype(sizeof small)) {
        large.resize(size_t(number.size()));
        ascii = large.data();
    }
    for (qsizetype k = 0; k < number.size(); ++k) ascii[k] = char(number[k].unicode());
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii, ascii + number.size(), value);
    return ec == std::errc() && end == ascii + number.size();
}

bool takesEmptyData(int code) {
    switch (code) {
    case C::ORVELLCONNECT:
    case C::SENSOROFF:
    case C::BLUETOOTHUPDATE:
    case C::PERMISSION:
    case C::PAIRINGMODE: return true;
    default: return false;
    }
}

bool isMalformed(const plat::OrvellEvent& event, bool sampling) {
    const int code = event.index;
    const QStringView data = event.data;
    // A record is dropped only when a number it must carry is missing or no
    // number; a state without data takes the branch of any other value and a
    // text may be empty.
    switch (code) {
    case C::BLUETOOTHUPDATE: return !data.trimmed().isEmpty() && !isWholeStateNumber(data);
    case C::BANDLEVELS: return !leadingNumbers(data, headband::kBandCount);
    case C::BANDDATA:
        // Outside a session the record is not read at all; in one, every column that is summed must be a number.
        return sampling && !numbersUpTo(data, headband::kMaxBandDataColumns);
    case C::BATTERYLEVEL: return !isBatteryRecord(data);
    case C::CONTACT: return !leadingNumbers(data, 6);
    case C::MEANFREQUENCY: return !leadingNumbers(data, 9);
    case C::SIGNALQUALITY:
    case C::MASTERGAIN:
    case C::RSSI:
    case C::LOCATIONSERVICE: return !isNumberField(data);
    default: return false;   // texts, flags and lists, and the codes the app has no use for
    }
}

} // namespace fuzz
