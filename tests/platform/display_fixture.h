#pragma once
// A display over virtual time, with helpers to make small pictures and to
// read pixels of a rendering in content units.
#include "platform/display.h"
#include "platform/scheduler.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace plat::testing {

struct DisplayFixture : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    Display display{sched, dispatcher, 320, 480};
    QTemporaryDir tmp;

    // Where pictures made by tests are kept for a look afterwards.
    static QString outDir() {
        const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
        QDir().mkpath(dir);
        return dir;
    }

    // A picture split into equal vertical bands of the given colours.
    QString makeBands(const QString& name, int w, int h, std::vector<QColor> colours) {
        QImage img(w, h, QImage::Format_ARGB32);
        const int band = w / static_cast<int>(colours.size());
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) img.setPixelColor(x, y, colours[std::min<size_t>(x / band, colours.size() - 1)]);
        const QString path = tmp.filePath(name);
        img.save(path);
        return path;
    }

    // A sheet of frames in a grid, frame i filled with colours[i].
    QString makeSheet(const QString& name, int frame, int cols, int rows, std::vector<QColor> colours) {
        QImage img(frame * cols, frame * rows, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        for (size_t i = 0; i < colours.size(); ++i) {
            const int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
            for (int x = 0; x < frame; ++x)
                for (int y = 0; y < frame; ++y) img.setPixelColor(c * frame + x, r * frame + y, colours[i]);
        }
        const QString path = tmp.filePath(name);
        img.save(path);
        return path;
    }
};

// The colour of a rendering at a content point.
inline QColor at(const QImage& img, double x, double y, double scale) {
    return img.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

inline bool near(const QColor& a, const QColor& b, int tol = 8) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

} // namespace plat::testing
