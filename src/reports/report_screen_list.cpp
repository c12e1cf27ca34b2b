// The reports history's reader of the report list. The list keeps every
// session's neurogram path (a point a second), which makes a long list tens
// of megabytes; only the newest record's is shown. A scan over the text
// finds each record's heavy values and writes null in their place for all
// but the last record before the (now small) text is parsed.
#include "reports/report_screen.h"

#include "platform/json_list.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <array>
#include <cstring>

namespace reports::history {

namespace {

constexpr const char* kHeavyKeys[] = {"xHairTimeVaues", "histogramBarValues"};

using plat::jsonlist::Scanner;

bool isHeavy(const char* key, qsizetype length) {
    for (const char* h : kHeavyKeys)
        if (qsizetype(std::strlen(h)) == length && std::memcmp(h, key, size_t(length)) == 0) return true;
    return false;
}

} // namespace

std::optional<QJsonArray> readList(const QByteArray& text) {
    Scanner s{text.constData(), text.constData() + text.size()};
    s.ws();
    if (s.p >= s.end || *s.p != '[') return std::nullopt;
    ++s.p;
    QByteArray out;
    out.reserve(text.size() / 16);
    const char* copied = text.constData();
    // The heavy values of the record being read: cut once another record follows it.
    std::vector<std::pair<const char*, const char*>> current;
    auto cut = [&] {
        for (const auto& [from, to] : current) {
            out.append(copied, from - copied);
            out.append("null");
            copied = to;
        }
    };
    s.ws();
    if (s.p < s.end && *s.p == ']') return QJsonArray{};
    while (s.ok && s.p < s.end) {
        s.ws();
        current.clear();
        if (s.p < s.end && *s.p == '{') {
            ++s.p;
            s.ws();
            while (s.ok && s.p < s.end && *s.p != '}') {
                if (*s.p != '"') return std::nullopt;
                const char* key = s.p + 1;
                s.string();
                const qsizetype keyLength = s.p - 1 - key;
                s.ws();
                if (s.p >= s.end || *s.p != ':') return std::nullopt;
                ++s.p;
                s.ws();
                const char* from = s.p;
                s.value();
                if (isHeavy(key, keyLength)) current.emplace_back(from, s.p);
                s.ws();
                if (s.p < s.end && *s.p == ',') {
                    ++s.p;
                    s.ws();
                }
            }
            if (s.p >= s.end) return std::nullopt;
            ++s.p;   // '}'
        } else {
            s.value();
        }
        if (!s.ok) return std::nullopt;
        s.ws();
        if (s.p < s.end && *s.p == ',') {
            ++s.p;
            cut();   // another record follows: this one is not the newest
            continue;
        }
        if (s.p < s.end && *s.p == ']') break;
        return std::nullopt;
    }
    // The newest record stays whole.
    out.append(copied, text.constData() + text.size() - copied);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array();
}

} // namespace reports::history
