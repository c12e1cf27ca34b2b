#pragma once
// The "Tutorials" list: six tutorial videos, one row each; releasing a row
// opens it in the viewer, "OK" removes the list. No screen opens the list in
// this release; it is a component of its own.
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>

namespace plat {
class Group;
class Platform;
class TableView;
} // namespace plat

namespace settings {

class VideoViewer;

class VideoFeed {
public:
    // The rows' titles, in order; the identifiers come from the configuration, row by row.
    static const QStringList& titles();

    struct Deps {
        plat::Platform& platform;
        VideoViewer& viewer;
        QStringList videoIds;   // TutorialConfig::videoIds
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };
    explicit VideoFeed(Deps deps);
    ~VideoFeed();
    VideoFeed(const VideoFeed&) = delete;
    VideoFeed& operator=(const VideoFeed&) = delete;

    // Builds the list over the screen; a list already up is removed first.
    void createScene();
    void remove();
    bool isShown() const { return group_ != nullptr; }
    plat::TableView* table() const { return table_; }

private:
    Deps deps_;
    QPointer<plat::Group> group_;
    QPointer<plat::TableView> table_;
    plat::Scope scope_;   // last
};

} // namespace settings
