#pragma once
// The "Video Tutorials" card of the onboarding introduction's last page: its
// picture or the video service's logo asks "Leave Solvane To View Video
// Tutorials On Youtube?"; "Yes" hands the tutorial playlist's address
// (configuration) to the device, which opens it outside the app.
#include "platform/scope.h"

#include <QString>

namespace plat {
class DisplayObject;
class Group;
class Platform;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace settings {

class YouTubeLink {
public:
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;   // the question
        QString playlistUrl;          // TutorialConfig::playlistUrl
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };
    explicit YouTubeLink(Deps deps);
    YouTubeLink(const YouTubeLink&) = delete;
    YouTubeLink& operator=(const YouTubeLink&) = delete;

    // Builds the card into parent (centred on 0, 0) and returns its group.
    plat::Group* getView(plat::Group* parent);
    // The question; "Yes" opens the playlist outside the app.
    void ask();

private:
    void makeButton(plat::Group* card, plat::DisplayObject* obj, plat::DisplayObject* frame);

    Deps deps_;
    plat::Scope scope_;   // last
};

} // namespace settings
