/*
 * Draws the score gauge as overlapping line segments and brings a sprint's poster onto the screen.
 * fetchPoster decides where the picture comes from and hands its path to show, with a web flag
 * that fits placePoster's parameter. No state is kept between calls except the group's children
 * and the downloaded file.
 */
#include "study/studyPlayerParts.h"

#include "core/tavrikLib.h"
#include "platform/platform.h"

#include <QUrl>
#include <cmath>
#include <numbers>

namespace study::studyPlayerParts {

bool isWeb(const QString& s) {
    const QString scheme = QUrl(s).scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int drawScoreArc(plat::Display& d, plat::Group& g, double v) {
    while (g.numChildren() > 0) g.child(0)->removeSelf();
    constexpr double R = 60, ring = 6;
    auto* bg = d.newCircle(&g, 0, 0, R);
    bg->setFillColor(0, 0, 0, 0);
    bg->setStrokeColor(0.5, 0.5, 0.5);
    bg->setStrokeWidth(ring);
    const auto arc = tavrik::getColor(QStringLiteral("greenLight"));
    // One segment per 3 degrees, both ends counted: v = 50 gives 60 and so 61 segments, v = 0
    // still gives one, a negative v none.
    const int last = int(std::floor(v * 3.6 / 3));
    int segments = 0;
    for (int i = 0; i <= last; ++i) {
        // A line spans 4 degrees but starts 3 after the one before, so neighbours overlap without
        // gaps; the -90 turns angle 0 to the top.
        const double a0 = (3.0 * i - 90) * std::numbers::pi / 180, a1 = (3.0 * i + 4 - 90) * std::numbers::pi / 180;
        auto* seg = d.newLine(&g, R * std::cos(a0), R * std::sin(a0), R * std::cos(a1), R * std::sin(a1));
        if (arc) seg->setStrokeColor((*arc)[0], (*arc)[1], (*arc)[2]);
        seg->setStrokeWidth(ring);
        ++segments;
    }
    return segments;
}

int fetchPoster(plat::Platform& p, const QString& poster, const QString& file,
                std::function<void(const QString& path, bool web)> show) {
    if (poster.isEmpty()) return 0;
    if (!isWeb(poster)) {
        show(poster, false);
        return 0;
    }
    plat::Storage& storage = p.storage();
    // The copy is found by file name alone, so two posters need two names.
    if (storage.exists(file)) {
        show(storage.path(file), true);
        return 0;
    }
    plat::HttpOptions o;
    o.response = plat::HttpDownload{.filename = file, .baseDirectory = storage.folder(plat::Folder::Documents)};
    // The callback keeps this pointer, so the storage must outlive the request.
    plat::Storage* st = &storage;
    return p.http().request(
        poster, QStringLiteral("GET"),
        [st, file, show = std::move(show)](const plat::HttpEvent& e) {
            // After a failed download show is not called.
            if (!e.isError && e.status >= 200 && e.status < 300 && st->exists(file)) show(st->path(file), true);
        },
        std::move(o));
}

void placePoster(plat::Display& d, plat::Image& img, bool web) {
    const double W = d.contentWidth(), H = d.contentHeight();
    if (web) {
        if (img.naturalWidth() > 0 && img.naturalHeight() > 0) img.setSize(img.naturalWidth(), img.naturalHeight());
        tavrik::TavrikLib::fitImage(&img, W, H * 0.7, false);
    }
    img.setPos(W / 2, H / 2);
}

} // namespace study::studyPlayerParts
