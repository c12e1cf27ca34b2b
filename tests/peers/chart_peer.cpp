/*
 * Stands in for a chart image service: it answers GET /chart with a PNG drawn from the query, or
 * with a prepared fault. The handler set up in the constructor first uses up injected faults and
 * otherwise passes the query to draw(), which keeps no state between calls. Only the line chart
 * type "lc" gets axes, series and markers; other types give a plain background of the requested
 * size.
 */
#include "peers/chart_peer.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <algorithm>
#include <map>

namespace peers {

namespace {

QString value(const std::map<std::string, std::string>& q, const char* key) {
    const auto it = q.find(key);
    return it == q.end() ? QString() : QString::fromStdString(it->second);
}

// Only the first six digits count, so "FF000080" gives FF0000 without its alpha. The length check
// is needed because QColor also accepts shorter forms such as "#F00".
QColor colourOf(const QString& hex, const QColor& fallback) {
    const QString h = hex.left(6);
    const QColor c(QLatin1Char('#') + h);
    return h.size() == 6 && c.isValid() ? c : fallback;
}

} // namespace

ChartPeer::ChartPeer() {
    http_.handle("GET", "/chart", [this](const PeerRequest& r) {
        // Each faulty answer uses up one count, so a count of 2 spoils the next two requests. The
        // second kind of fault has status 200 with an HTML body, which a caller checking only the
        // status would take for an image.
        if (faultTimes_.load() > 0) {
            --faultTimes_;
            if (Fault(fault_.load()) == Fault::ServerError) return PeerResponse::text(500, "chart service error");
            return PeerResponse::text(200, "<html><body>Chart service busy</body></html>", "text/html");
        }
        return PeerResponse::text(200, draw(r.query), "image/png");
    });
}

bool ChartPeer::start() { return http_.start(); }

void ChartPeer::injectFault(Fault fault, int times) {
    fault_ = int(fault);
    faultTimes_ = times;
}

std::string ChartPeer::draw(const std::map<std::string, std::string>& q) {
    int w = 200, h = 200;
    const QStringList size = value(q, "chs").split(QLatin1Char('x'));
    if (size.size() == 2) {
        // toInt() gives 0 for text that is no number, and the clamp makes that 1, so the image is
        // never empty.
        w = std::clamp(size[0].toInt(), 1, 2000);
        h = std::clamp(size[1].toInt(), 1, 2000);
    }
    QColor bg = Qt::white;
    for (const QString& part : value(q, "chf").split(QLatin1Char('|')))
        if (part.startsWith(QLatin1String("bg,s,"))) bg = colourOf(part.mid(5), Qt::white);
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(bg);

    if (value(q, "cht") == QLatin1String("lc")) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF plot(30, 10, w - 40, h - 30);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
        p.drawLine(plot.bottomLeft(), plot.topLeft());
        double lo = 0, hi = 100;
        const QStringList range = value(q, "chds").split(QLatin1Char(','));
        if (range.size() == 2) {
            lo = range[0].toDouble();
            hi = range[1].toDouble();
        }
        // Keeps the division by hi - lo below from hitting zero: a range of "5,5" becomes 5 to 6.
        if (!(hi > lo)) hi = lo + 1;
        const QStringList colours = value(q, "chco").split(QLatin1Char(','));
        QString data = value(q, "chd");
        if (data.startsWith(QLatin1String("t:"))) data = data.mid(2);
        const QStringList series = data.split(QLatin1Char('|'));
        std::vector<std::vector<QPointF>> points(size_t(series.size()));
        for (int s = 0; s < series.size(); ++s) {
            const QStringList vals = series[s].split(QLatin1Char(','), Qt::SkipEmptyParts);
            QPolygonF line;
            for (int i = 0; i < vals.size(); ++i) {
                const double v = vals[i].toDouble();
                // At a width of 200 the plot runs from 30 to 190, so three values stand at 30, 110
                // and 190. A single value goes to the middle, 110, which also avoids dividing by
                // zero.
                const double x = plot.left() + (vals.size() > 1 ? plot.width() * i / (vals.size() - 1) : plot.width() / 2);
                const QPointF pt(x, plot.bottom() - plot.height() * (v - lo) / (hi - lo));
                // Every point is kept here, even outside the range, so that the marker's point
                // index matches the position in the data; only the drawn line leaves such points
                // out.
                points[size_t(s)].push_back(pt);
                if (v >= lo && v <= hi) line << pt;
            }
            p.setPen(QPen(colourOf(colours.value(s), Qt::black), s == 0 ? 3 : 1, s == 0 ? Qt::SolidLine : Qt::DashLine));
            if (line.size() > 1) p.drawPolyline(line);
            for (const QPointF& pt : line) p.drawEllipse(pt, 2, 2);
        }
        // "H,COLOUR,SERIES,POINT,THICKNESS:LENGTH": a horizontal bar through a point.
        for (const QString& m : value(q, "chm").split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QStringList f = m.split(QLatin1Char(','));
            if (f.size() < 5 || f[0] != QLatin1String("H")) continue;
            // A negative index turns into a huge size_t and is caught by the bounds check that
            // follows.
            const size_t s = size_t(f[2].toInt()), i = size_t(f[3].toInt());
            if (s >= points.size() || i >= points[s].size()) continue;
            const QStringList tl = f[4].split(QLatin1Char(':'));
            const double length = tl.value(1).toDouble();
            p.setPen(QPen(colourOf(f[1], Qt::black), tl.value(0).toDouble()));
            const QPointF c = points[s][i];
            p.drawLine(QPointF(c.x() - length / 2, c.y()), QPointF(c.x() + length / 2, c.y()));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace peers
