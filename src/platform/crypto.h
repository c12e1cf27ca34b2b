#pragma once
// Message authentication, hashing, Base64 and the random identifiers the app
// hands out (group GUIDs, session ids). Randomness always comes from a
// generator the caller owns, so tests can seed it.
#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <optional>

namespace plat {

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message);
QString hmacSha256Hex(const QByteArray& key, const QByteArray& message);
QString sha256Hex(const QByteArray& data);

QString base64Encode(const QByteArray& data);
QString base64UrlEncode(const QByteArray& data);   // "-" and "_", no padding
// std::nullopt when the text is not valid Base64 (padding optional).
std::optional<QByteArray> base64Decode(const QString& text);
std::optional<QByteArray> base64UrlDecode(const QString& text);

// 36 characters: "-" at 1-based positions 9, 14, 19 and 24, every other
// character one of "ABCDEF123456789".
QString newGuid(QRandomGenerator& rng);
bool isGuid(const QString& text);
// n characters drawn from A-Z, a-z and 0-9.
QString randomId(QRandomGenerator& rng, int n);

// Owns the app's generator: seeded from the system in the app, fixed in tests.
class IdGenerator {
public:
    IdGenerator();                         // seeded from the system's entropy
    explicit IdGenerator(quint32 seed);
    QString guid() { return newGuid(rng_); }
    QString randomId(int n) { return plat::randomId(rng_, n); }
    QRandomGenerator& rng() { return rng_; }

private:
    QRandomGenerator rng_;
};

} // namespace plat
