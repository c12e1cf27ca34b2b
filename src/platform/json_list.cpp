/*
 * Walks a JSON array as raw text with Scanner, has Qt parse each item it cuts out, and can also
 * lay out one item as it stands in an indented list.
 */
#include "platform/json_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace plat::jsonlist {

std::optional<ListShape> forEachItem(QByteArrayView text, const std::function<void(const QJsonValue&)>& fn) {
    Scanner s{text.data(), text.data() + text.size()};
    s.ws();
    if (s.p >= s.end || *s.p != '[') return std::nullopt;
    ++s.p;
    ListShape shape;
    shape.lastItemEnd = s.p - text.data();
    s.ws();
    QByteArray one;
    if (s.p < s.end && *s.p == ']') {
        ++s.p;
    } else {
        for (;;) {
            s.ws();
            const char* from = s.p;
            s.value();
            // A missing item leaves the scanner where it began, so "[1,,2]" and "[1,]" both fail
            // here.
            if (!s.ok || s.p == from) return std::nullopt;
            // Each item is parsed as a list of one: Qt reads the same bytes the
            // same way inside the whole list.
            one.clear();
            one.reserve(s.p - from + 2);
            one.append('[').append(from, s.p - from).append(']');
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(one, &err);
            // Scanner does not tell '}' from ']', so an item such as "{]" gets past it and is
            // turned down here.
            if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
            ++shape.items;
            // Taken before the white space is skipped: "[1, 2 ]" gives 5, just past the 2.
            shape.lastItemEnd = s.p - text.data();
            if (fn) fn(doc.array().first());
            s.ws();
            if (s.p < s.end && *s.p == ',') {
                ++s.p;
                continue;
            }
            if (s.p < s.end && *s.p == ']') {
                ++s.p;
                break;
            }
            return std::nullopt;
        }
    }
    s.ws();
    if (s.p != s.end) return std::nullopt;   // anything after the list
    return shape;
}

QByteArray indentedItem(const QJsonValue& item) {
    // "[\n" + the item + "\n]\n"
    const QByteArray list = QJsonDocument(QJsonArray{item}).toJson(QJsonDocument::Indented);
    // For the item 1 the list is "[\n    1\n]\n", 10 bytes; mid(2, 5) leaves "    1" with its
    // indent.
    return list.mid(2, list.size() - 5);
}

} // namespace plat::jsonlist
