#pragma once
// Reading a JSON array one item at a time. A long list (the report list holds
// every session's per-second path) is stepped over as text and each item is
// parsed on its own, so that only one item is ever held as a document.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <array>
#include <cstring>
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
        for (;;) {
            const void* q = p < end ? std::memchr(p, '"', size_t(end - p)) : nullptr;
            if (!q) {
                p = end;
                ok = false;
                return;
            }
            const char* quote = static_cast<const char*>(q);
            // A quote after an odd number of backslashes is part of the text.
            const char* b = quote;
            while (b > p && b[-1] == '\\') --b;
            p = quote + 1;
            if ((quote - b) % 2 == 0) return;
        }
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
            // What each byte means inside a container: 1 a quote, 2 an opening
            // bracket, 3 a closing one, 0 anything else.
            static constexpr auto kinds = [] {
                std::array<unsigned char, 256> t{};
                t['"'] = 1;
                t['{'] = t['['] = 2;
                t['}'] = t[']'] = 3;
                return t;
            }();
            int depth = 0;
            while (p < end) {
                const unsigned char k = kinds[static_cast<unsigned char>(*p)];
                if (k == 0) {
                    ++p;
                    continue;
                }
                if (k == 1) {
                    string();
                    if (!ok) return;
                    continue;
                }
                ++p;
                if (k == 2) ++depth;
                else if (--depth == 0) return;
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
