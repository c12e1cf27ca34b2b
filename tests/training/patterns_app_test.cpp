// The app loads the pattern store with its modules at start-up.
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// startApp sets the app that storedNames reads, so the helper needs a started app. It reads the
// file, not the store's memory.
struct PatternsAppTest : AppFixture {
    QStringList storedNames() {
        QStringList out;
        const auto doc = app->platform().storage().loadJson("patterns.json");
        if (doc)
            for (const QJsonValue& v : doc->array()) out << v.toObject().value("name").toString();
        return out;
    }
};

TEST_F(PatternsAppTest, AFreshStartStoresTheFactoryPresetsAndTheNextStartKeepsTheUsersList) {
    App& a = startApp();
    ASSERT_TRUE(a.patterns().isLoaded());
    EXPECT_EQ(storedNames(), (QStringList{"Stabilize", "Easy", "Medium", "Hard"}));
    EXPECT_EQ(a.patterns().getPatternCount(), 10);

    auto mine = std::make_shared<Pattern>(a.patterns().getPatternName("Hard"));
    mine->name = "Mine";
    // Adding saves the whole list, so the file grows from 4 names to 11. The second start finds
    // the ratio patterns stored and appends none, which keeps the count at 11.
    a.patterns().addPatternFromPattern(mine);

    App& b = startApp();
    EXPECT_EQ(b.patterns().getPatternCount(), 11);
    EXPECT_EQ(b.patterns().getPatternIndex("Mine"), 11);
    EXPECT_EQ(b.patterns().getPatternName("mine").baseLine, 30);
    EXPECT_EQ(storedNames().size(), 11);
}

} // namespace
