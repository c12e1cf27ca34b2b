#include "core/utils.h"

#include "platform/scheduler.h"
#include "platform/storage.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace utils {
namespace {

QString twoDigits(double v) {
    const QString t = numberToText(v);
    return v < 10 ? QStringLiteral("0") + t : t;
}

double nonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// Seconds since an arbitrary epoch of the wall-clock fields, as if both
// times were the same zone without daylight saving.
qint64 wallFieldsSeconds(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    return d.toJulianDay() * 86400 + tm.hour() * 3600 + tm.minute() * 60 + tm.second();
}

const QString kIdAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

} // namespace

QString numberToText(double value) {
    if (value == 0) return QStringLiteral("0");   // also -0
    return QString::asprintf("%.14g", value);
}

QString sec2Min(double seconds) {
    const double s = nonNegative(seconds);
    if (s > 59) {
        const double minutes = std::floor(s / 60);
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(s - 60 * minutes);
    }
    return QStringLiteral("00:") + twoDigits(s);
}

QString sec2HourMin(double seconds) {
    const double s = nonNegative(seconds);
    if (s >= 3600) {
        const double hours = std::floor(s / 3600);
        const double rest = std::fmod(s, 3600);
        const double minutes = std::floor(rest / 60);
        return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
               twoDigits(std::fmod(s, 60));
    }
    if (s >= 60) return QStringLiteral("00:") + sec2Min(s);
    return QStringLiteral("00:00:") + twoDigits(s);
}

double gmtOffset(const QDateTime& localNow, const QDateTime& utcNow) {
    return static_cast<double>(wallFieldsSeconds(localNow) - wallFieldsSeconds(utcNow)) / 3600.0;
}

double gmtOffset(const plat::Scheduler& scheduler) {
    return gmtOffset(scheduler.nowLocal(), scheduler.nowUtc());
}

double round(double value) { return std::floor(value + 0.5); }

double round(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::floor(value * scale + 0.5) / scale;
}

QString roundToString(double value, int places) {
    return QString::number(value, 'f', std::max(0, places));
}

double roundToFirstDecimal(double value) { return round(value * 10) * 0.1; }

double calcEMA(double previous, double value, double period) {
    const double k = 2.0 / (2.0 * period + 1.0);
    return value * k + previous * (1.0 - k);
}

QPointF angle2Vec(double x, double y, double angleDegrees, double radius) {
    const double a = angleDegrees * std::numbers::pi / 180.0;
    return {x + std::cos(a) * radius, y + std::sin(a) * radius};
}

double getMaxNumber(const std::vector<double>& values) {
    double best = 0;
    for (double v : values)
        if (v > best) best = v;
    return best;
}

QStringList split(const QString& text, const QString& separator) {
    if (separator.isEmpty()) return {text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString safePathName(const QString& text) {
    const auto escape = [](const QString& part) {
        QString out;
        for (const char byte : part.toUtf8())
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
        return out;
    };
    if (text == QStringLiteral(".")) return QStringLiteral("%2E");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair stays together; a lone surrogate is escaped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            const QString pair = text.mid(i, 2);
            const auto cat = QChar::category(code);
            out += (cat == QChar::Other_Control || cat == QChar::Other_Format) ? escape(pair) : pair;
            ++i;
            continue;
        }
        const bool dotRun = c == QLatin1Char('.') &&
                            ((i > 0 && text.at(i - 1) == QLatin1Char('.')) ||
                             (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('.')));
        const bool unsafe = c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') || dotRun ||
                            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                            c.isSurrogate();
        if (!unsafe) {
            out += c;
        } else if (c.isSurrogate()) {
            // A lone surrogate has no UTF-8 form; "%u" keeps it distinct from every escaped byte.
            out += QStringLiteral("%u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            out += escape(QString(c));
        }
    }
    return out;
}

QString generateRandomId(QRandomGenerator& random) {
    QString id;
    id.reserve(8);
    for (int i = 0; i < 8; ++i) id += kIdAlphabet.at(static_cast<qsizetype>(random.bounded(62)));
    return id;
}

} // namespace utils

// --- files ---

namespace utils {
namespace {

bool readableFile(const plat::Storage& storage, const QString& name, plat::Folder folder) {
    return !name.isEmpty() && storage.exists(name, folder) && !storage.isFolder(name, folder);
}

} // namespace

bool writeToCsvFile(plat::Storage& storage, const std::optional<QString>& row, const QString& fileName) {
    if (!row) return false;
    // A file that exists gets "\n" + row: the same bytes as rewriting it whole
    // as "<old>\n<row>", but the old bytes are never touched.
    const bool existing = storage.exists(fileName) && !storage.isFolder(fileName);
    return storage.appendText(fileName, existing ? QStringLiteral("\n") + *row : *row);
}

QString getDataFromCsvFile(const plat::Storage& storage, const QString& fileName) {
    if (storage.isFolder(fileName)) return {};
    return storage.readText(fileName).value_or(QString());
}

QStringList getTableFromcsvFile(const plat::Storage& storage, const QString& fileName, const QString& separator) {
    if (storage.isFolder(fileName)) return {};
    const std::optional<QString> text = storage.readText(fileName);
    if (!text) return {};
    return split(*text, separator);
}

std::vector<double> calculateMeanFreqAvgForOneSession(const plat::Storage& storage,
                                                      const std::optional<QString>& fileName) {
    constexpr int kBands = 9;
    constexpr int kFirstBandField = 2;   // fields 3 to 11, counted from 1
    std::vector<double> sums(kBands, 0.0);
    std::vector<int> counts(kBands, 0);
    if (!fileName) return sums;
    const QStringList lines = split(getDataFromCsvFile(storage, *fileName), QStringLiteral("\n"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        const QStringList fields = line.split(QLatin1Char(','));
        for (int b = 0; b < kBands; ++b) {
            const qsizetype at = kFirstBandField + b;
            if (at >= fields.size()) break;
            bool ok = false;
            const double v = fields.at(at).trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(v)) continue;
            sums[b] += v;
            ++counts[b];
        }
    }
    for (int b = 0; b < kBands; ++b) sums[b] = counts[b] > 0 ? sums[b] / counts[b] : 0.0;
    return sums;
}

QStringList getCsvFileNameList(const plat::Storage& storage) {
    QStringList out;
    for (const QString& name : storage.list())
        if (name.indexOf(QStringLiteral("csv"), 1) >= 1 && !storage.isFolder(name)) out.push_back(name);
    return out;
}

bool fileExists(const plat::Storage& storage, const QString& fileName) {
    return readableFile(storage, fileName, plat::Folder::Documents);
}

bool doesFileExist(const plat::Storage& storage, const QString& fileName, plat::Folder folder) {
    return readableFile(storage, fileName, folder);
}

CopyResult copyFile(plat::Storage& storage, const QString& sourceName, plat::Folder sourceFolder,
                    const QString& targetName, plat::Folder targetFolder, bool overwrite) {
    if (!readableFile(storage, sourceName, sourceFolder)) return CopyResult::NoSource;
    if (!overwrite && storage.exists(targetName, targetFolder)) return CopyResult::TargetExists;
    return storage.copyFile(sourceName, sourceFolder, targetName, targetFolder) ? CopyResult::Copied
                                                                                 : CopyResult::Failed;
}

QString readTextFile(const plat::Storage& storage, const QString& fileName, const QString& subFolder) {
    const QString name = subFolder.isEmpty() ? fileName : subFolder + QLatin1Char('/') + fileName;
    if (storage.isFolder(name, plat::Folder::Resource)) return {};
    return storage.readText(name, plat::Folder::Resource).value_or(QString());
}

} // namespace utils
