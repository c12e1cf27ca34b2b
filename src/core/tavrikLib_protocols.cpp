// The legacy protocol table: its migration at load and its built-in records.
#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "platform/platform.h"

#include <QJsonDocument>

namespace tavrik {

// ================================================================= legacy protocols

QJsonArray migrateLegacyProtocols(QJsonArray table) {
    // Old name on the left, new one on the right. No new name occurs on the left, so the renames
    // leave a migrated table as it is.
    static const std::pair<const char*, const char*> renames[] = {
        {"Warm Up/Evaluate", "Stabilize"}, {"Evaluate", "Easy"}, {"Train 2", "Medium"},
        {"Advanced", "Hard"},              {"Warm Up", "Stabilize"}};
    // Only named records are renamed; any other entry is saved back as it is.
    for (int i = 0; i < table.size(); ++i) {
        QJsonObject rec = table.at(i).toObject();
        // Read once before the inner loop, so the match is made against the stored name and not
        // against one just inserted.
        const QJsonValue name = rec.value(QStringLiteral("name"));
        for (const auto& [from, to] : renames) {
            if (name.isString() && name.toString() == QLatin1String(from)) {
                rec.insert(QStringLiteral("name"), QString::fromLatin1(to));
                table.replace(i, rec);
                break;
            }
        }
    }
    // Drops one "Train 1" record, the last in the table, and stops there; the index is not used
    // after the removal.
    for (int i = table.size() - 1; i >= 0; --i) {
        if (table.at(i).toObject().value(QStringLiteral("name")).toString() == QLatin1String("Train 1")) {
            table.removeAt(i);
            break;
        }
    }
    return table;
}

QJsonArray legacyFactoryProtocols() {
    struct Row { const char* name; int baseline; bool selected; int time; };
    static const Row rows[] = {{"Stabilize", 10, true, 1}, {"Easy", 15, true, 1}, {"Medium", 20, false, 5},
                               {"Hard", 30, false, 5}};
    QJsonArray out;
    // The four records differ in name, baseline, selection and time; the averages and the rewards,
    // nine of each, are the same in all.
    for (const Row& r : rows) {
        QJsonArray averages{50, 43, 41, 37, 35, 34, 33, 32, 31};
        QJsonArray rewards;
        for (int i = 0; i < 9; ++i) rewards.append(true);
        out.append(QJsonObject{{"name", r.name},         {"baseline", r.baseline}, {"tonefreq", 3},
                               {"playTone", false},      {"isSelected", r.selected}, {"time", r.time},
                               {"averages", averages},   {"rewards", rewards}});
    }
    return out;
}

void TavrikLib::SetUpAllProtocolTable() { app_.allProtocolsTbl = legacyFactoryProtocols(); }

// Reads the saved table, migrates it and writes it back, even when nothing changed. A missing
// file, or one without an array, leaves the table in app_ untouched and writes nothing.
void TavrikLib::checkNewPatternNames() {
    plat::Storage& st = platform_.storage();
    const auto doc = st.loadJson(QString::fromLatin1(AllPatternFileName));
    if (!doc || !doc->isArray()) return;
    app_.allProtocolsTbl = migrateLegacyProtocols(doc->array());
    st.saveJson(QJsonDocument(app_.allProtocolsTbl), QString::fromLatin1(AllPatternFileName));
}

} // namespace tavrik
