// The app makes the protocol choice overlay with its modules and wires it to
// its pattern store, settings record and headband object.
#include "support/app_fixture.h"

#include "platform/widget_scroll.h"

namespace {

using training::SelectTrainingProtocolPopup;

struct ProtocolPopupAppTest : AppFixture {};

TEST_F(ProtocolPopupAppTest, TheStartedAppOpensTheOverlayByNameOverItsStoreAndHeadband) {
    App& a = startApp();
    SelectTrainingProtocolPopup* popup = a.protocolPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(a.platform().scenes().hasScene(SelectTrainingProtocolPopup::kName));

    QStringList labels;
    SelectTrainingProtocolPopup::Params params;
    params.setStartLabel = [&](const QString& l) { labels << l; };
    popup->show(params);
    advance(0.3);
    ASSERT_TRUE(popup->isOpen());
    EXPECT_EQ(a.platform().scenes().getSceneName("overlay"), SelectTrainingProtocolPopup::kName);
    ASSERT_TRUE(popup->scene());
    EXPECT_EQ(popup->scene()->list()->numRows(), a.patterns().getAllPatterns().size());
    EXPECT_EQ(popup->scene()->isPresetMode(), a.settings().getBool("isPresetSession", true));

    // While the headband samples, closing leaves the label to the session.
    a.orvell().isSampling = true;
    popup->dismiss();
    advance(0.1);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(labels.isEmpty());
    a.orvell().isSampling = false;
    popup->show(params);
    advance(0.3);
    popup->dismiss();
    advance(0.1);
    EXPECT_EQ(labels, QStringList{"Default"});
}

} // namespace
