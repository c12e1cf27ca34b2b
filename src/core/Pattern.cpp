/*
 * Turns a Pattern into JSON and back, tells preset and ratio names from others, and loads and
 * saves pattern files through plat::Storage. Reading goes from loadTable to Pattern::fromJson,
 * where small helpers turn each JSON value into the field's type or a fallback, so a bad value
 * costs one field and not the whole record. Saving first asks whether the file already there
 * survives that same reading, through readsWhole, and writes only if the storage agrees.
 */
#include "core/Pattern.h"

#include "core/utils.h"
#include "platform/storage.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

// Each entry is one whole name, commas included: "ADHD, Sleep2" is a single pattern, and "ADHD"
// alone matches nothing.
const QStringList& ratioNames() {
    static const QStringList names = {
        QStringLiteral("ADHD, NFDK, Attention"), QStringLiteral("Learning 1"), QStringLiteral("Resilience"),
        QStringLiteral("Sleep1, Learning 2"),    QStringLiteral("Learning 3"), QStringLiteral("ADHD, Sleep2"),
    };
    return names;
}

// Takes a JSON number or a text that holds one: " 42 " gives 42, while "abc" or a bool gives
// nothing. A text such as "nan" still passes as a number, so intOf tests for finite values itself.
std::optional<double> numberOf(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

int intOf(const QJsonValue& v, int fallback) {
    const std::optional<double> d = numberOf(v);
    if (!d || !std::isfinite(*d)) return fallback;
    const double r = utils::round(*d);
    // The limits are tested before the cast because converting a double outside the range of int
    // is undefined behaviour; 1e12 becomes the largest int.
    if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(r);
}

// A number is true unless it is zero, but a text must spell "true" or "false": the text "1" gives
// the fallback here, though intOf reads it as 1.
bool boolOf(const QJsonValue& v, bool fallback) {
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) return v.toDouble() != 0;
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    }
    return fallback;
}

QString textOf(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return utils::numberToText(v.toDouble());
    return {};
}

} // namespace

// The keys must stay the same as in fromJson. One renamed on a single side would be read back as
// its default, and readsWhole relies on the two together.
QJsonObject Pattern::toJson() const {
    QJsonArray t, r;
    for (int value : thresholds) t.append(value);
    for (bool value : rewards) r.append(value);
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("index"), index},
        {QStringLiteral("baseLine"), baseLine},
        {QStringLiteral("feedbackFrequency"), feedbackFrequency},
        {QStringLiteral("playTone"), playTone},
        {QStringLiteral("isSelected"), isSelected},
        {QStringLiteral("readOnly"), readOnly},
        {QStringLiteral("time"), time},
        {QStringLiteral("thresholds"), t},
        {QStringLiteral("rewards"), r},
        {QStringLiteral("assessment"), assessment},
        {QStringLiteral("isActive"), isActive},
    };
}

Pattern Pattern::fromJson(const QJsonObject& o) {
    Pattern p;
    p.name = textOf(o.value(QStringLiteral("name")));
    p.index = intOf(o.value(QStringLiteral("index")), p.index);
    // Needs p.name, so the name is read first: a record named "Hard" without a baseline gets 30. A
    // stored number is not range-checked here.
    p.baseLine = intOf(o.value(QStringLiteral("baseLine")), pattern::defaultBaseline(p.name));
    p.feedbackFrequency = intOf(o.value(QStringLiteral("feedbackFrequency")), p.feedbackFrequency);
    p.playTone = boolOf(o.value(QStringLiteral("playTone")), p.playTone);
    p.isSelected = boolOf(o.value(QStringLiteral("isSelected")), p.isSelected);
    p.readOnly = boolOf(o.value(QStringLiteral("readOnly")), p.readOnly);
    p.time = intOf(o.value(QStringLiteral("time")), p.time);
    const QJsonArray t = o.value(QStringLiteral("thresholds")).toArray();
    const QJsonArray r = o.value(QStringLiteral("rewards")).toArray();
    // at() past the end gives an undefined value, and toArray() an empty array for a missing list,
    // so both fall back: three stored thresholds leave bands 4 to 9 at 0.
    for (int band = 0; band < kBandCount; ++band) {
        p.thresholds[size_t(band)] = intOf(t.at(band), 0);
        p.rewards[size_t(band)] = boolOf(r.at(band), false);
    }
    p.assessment = boolOf(o.value(QStringLiteral("assessment")), p.assessment);
    p.isActive = boolOf(o.value(QStringLiteral("isActive")), p.isActive);
    return p;
}

namespace pattern {

int defaultBaseline(const QString& name) {
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("Stabilize")) return 10;
    if (is("Easy")) return 15;
    if (is("Medium")) return 20;
    if (is("Hard")) return 30;
    // Case is ignored here but not in isRatioName: "learning 1" gets 25, yet is no ratio name.
    if (ratioNames().contains(name, Qt::CaseInsensitive)) return 25;
    return 10;
}

bool isRatioName(const QString& name) { return ratioNames().contains(name, Qt::CaseSensitive); }

bool isFactoryName(const QString& name) {
    static const QStringList names = {QStringLiteral("Warm Up"), QStringLiteral("Stabilize"), QStringLiteral("Easy"),
                                      QStringLiteral("Medium"), QStringLiteral("Hard")};
    return names.contains(name, Qt::CaseSensitive);
}

std::optional<Pattern> loadFile(const plat::Storage& storage, const QString& name) {
    const std::optional<QJsonObject> record = storage.loadTable(name);
    if (!record) return std::nullopt;
    return Pattern::fromJson(*record);
}

bool readsWhole(const QJsonObject& record) {
    return plat::Storage::keepsEveryValue(Pattern::fromJson(record).toJson(), record);
}

bool saveFile(plat::Storage& storage, const Pattern& record, const QString& name) {
    // Has to run before saveTable writes to the same name. When it returns false, the && skips the
    // save and the caller gets false.
    const bool writable = storage.keepAsideUnreadable(
        name, [](const QJsonDocument& doc) { return doc.isObject() && readsWhole(doc.object()); });
    return writable && storage.saveTable(record.toJson(), name);
}

} // namespace pattern
