#pragma once
// Reading a JSON array one item at a time. A long list (the report list holds
// every session's per-second path) is stepped over as text and each item is
// parsed on its own, so that only one item is ever held as a document.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <functional>
#include <optional>

namespace plat::jsonlist {

// Steps over JSON text without building it: whitespace, strings and whole
// values (brackets inside strings do not count). It checks only the
// nesting; items are checked by Qt's parser where that matters.
struct Scanner {
    const char* p;
    const char* end;
    bool ok = true;

    void ws() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }
    // p on the opening quote; afterwards past the closing one.
    void string() {
        ++p;
        while (p < end) {
            const char c = *p++;
            if (c == '"') return;
            if (c == '\\') ++p;
        }
        ok = false;
    }
    // Any value, p on its first character; afterwards just past it.
    void value() {
        ws();
        if (p >= end) {
            ok = false;
            return;
        }
        if (*p == '"') {
            string();
            return;
        }
        if (*p == '{' || *p == '[') {
            int depth = 0;
            while (p < end) {
                const char c = *p;
                if (c == '"') {
                    string();
                    if (!ok) return;
                    continue;
                }
                ++p;
                if (c == '{' || c == '[') ++depth;
                else if ((c == '}' || c == ']') && --depth == 0) return;
            }
            ok = false;
            return;
        }
        while (p < end && *p != ',' && *p != ']' && *p != '}' && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
            ++p;
    }
};

struct ListShape {
    qsizetype items = 0;
    qsizetype lastItemEnd = 0;   // offset just past the last item (past the '[' when there is none)
};

// Hands each item of the JSON array `text` to `fn` (when given), each
// parsed by Qt on its own. Nothing when the text is not a JSON array Qt
// reads whole (fn may have seen some items by then).
std::optional<ListShape> forEachItem(QByteArrayView text, const std::function<void(const QJsonValue&)>& fn = {});

// The text an item takes inside an indented list (QJsonDocument::Indented),
// without the line feed that ends it.
QByteArray indentedItem(const QJsonValue& item);

} // namespace plat::jsonlist
