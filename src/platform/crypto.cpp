#include "platform/crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace plat {

namespace {
constexpr char kGuidAlphabet[] = "ABCDEF123456789";
constexpr int kGuidAlphabetSize = sizeof(kGuidAlphabet) - 1;
constexpr char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kIdAlphabetSize = sizeof(kIdAlphabet) - 1;

bool isDash(int i) { return i == 8 || i == 13 || i == 18 || i == 23; }   // 0-based

std::optional<QByteArray> decode(const QString& text, QByteArray::Base64Options options) {
    for (QChar c : text)
        if (c.unicode() > 127) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), options | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return *result;
}
} // namespace

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QString hmacSha256Hex(const QByteArray& key, const QByteArray& message) {
    return QString::fromLatin1(hmacSha256(key, message).toHex());
}

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString base64Encode(const QByteArray& data) { return QString::fromLatin1(data.toBase64()); }

QString base64UrlEncode(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> base64Decode(const QString& text) { return decode(text, QByteArray::Base64Encoding); }

std::optional<QByteArray> base64UrlDecode(const QString& text) { return decode(text, QByteArray::Base64UrlEncoding); }

QString newGuid(QRandomGenerator& rng) {
    QString out;
    out.reserve(36);
    for (int i = 0; i < 36; ++i)
        out += isDash(i) ? QChar('-') : QChar(kGuidAlphabet[rng.bounded(kGuidAlphabetSize)]);
    return out;
}

bool isGuid(const QString& text) {
    if (text.size() != 36) return false;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        const bool ok = isDash(i) ? c == u'-' : ((c >= u'A' && c <= u'F') || (c >= u'1' && c <= u'9'));
        if (!ok) return false;
    }
    return true;
}

QString randomId(QRandomGenerator& rng, int n) {
    QString out;
    out.reserve(std::max(0, n));
    for (int i = 0; i < n; ++i) out += QChar(kIdAlphabet[rng.bounded(kIdAlphabetSize)]);
    return out;
}

IdGenerator::IdGenerator() : rng_(QRandomGenerator::system()->generate()) {}

IdGenerator::IdGenerator(quint32 seed) : rng_(seed) {}

} // namespace plat
