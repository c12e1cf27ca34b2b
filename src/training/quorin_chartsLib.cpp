/*
 * Draws stacked rating columns for dated entries into a new display group and hands that group
 * back to the caller. newChart fixes the plot rectangle first, since the axes, value labels,
 * columns and legend all take their positions from it. Each entry is read straight from its JSON
 * object: rating turns a field into a number that sets a segment's height, and dateLabel shortens
 * the date under the column. Nothing is kept between calls; once the chart is returned, the
 * group's own frame timer finishes the fade.
 */
#include "training/quorin_chartsLib.h"

#include "core/convertcolor.h"
#include "platform/display.h"

#include <QJsonObject>
#include <cmath>
#include <memory>

namespace training::quorin_chartsLib {

QStringList defaultColorTable() {
    return {"3362BC", "E62C20", "F59E37", "1C9434", "A400A0", "3A9DCB",
            "329632", "8CC832", "4460F4", "FF6600", "FFFFFF", "0000000"};
}

// A missing key arrives as an undefined value and gives 0, as does text that is no number, so
// newChart simply draws no segment for it.
double rating(const QJsonValue& value) {
    if (value.isDouble()) return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double v = value.toString().trimmed().toDouble(&ok);
        return ok ? v : 0;
    }
    return 0;
}

// "Jan 05, 2024" gives "Jan 05". The clamp to 0 matters for texts shorter than six characters:
// QString::left returns the whole string for a negative length, where an empty label is wanted.
QString dateLabel(const QString& performanceDate) { return performanceDate.left(std::max<qsizetype>(0, performanceDate.size() - 6)); }

namespace {

plat::Text* text(const Deps& deps, plat::Group* g, const QString& s, double size, double grey) {
    auto* t = deps.display.newText(g, s, 0, 0, deps.fontName, size);
    t->setFillColor(grey, grey, grey);
    return t;
}

void fill(plat::DisplayObject* o, const QString& hexText) {
    const convertcolor::Color c = convertcolor::hex(hexText);
    o->setFillColor(c.r, c.g, c.b);
}

} // namespace

plat::Group* newChart(const Deps& deps, const Options& o, plat::Group* parent) {
    plat::Display& d = deps.display;
    const double W = o.chartWidth.value_or(d.contentWidth());
    const double H = o.chartHeight.value_or(d.contentHeight());
    const double x = o.x.value_or(d.contentCenterX());
    const double y = o.y.value_or(d.contentCenterY());

    auto* g = d.newGroup(parent);
    g->id = QStringLiteral("pillarChart");

    // The plot keeps 10 free above, 40 below for dates and legend, and 30 on either side. With H =
    // 250 and y = 125 it runs from P0 = 10 down to base = 210.
    const double P0 = y - H / 2 + 10, Ph = H - 50, Pw = W - 60, X0 = x - W / 2 + 30;
    const double base = P0 + Ph;

    auto axis = [&](const char* id, double x1, double y1, double x2, double y2) {
        auto* l = d.newLine(g, x1, y1, x2, y2);
        l->id = QString::fromLatin1(id);
        l->setStrokeWidth(2);
        l->setStrokeColor(kGrey, kGrey, kGrey);
    };
    axis("pillarYAxis", X0, P0, X0, base);
    axis("pillarXAxis", X0, base, X0 + Pw, base);

    const int m = int(o.yAxiesLbl.size());
    // Label steps are rounded to whole units while segments use the exact Ph, so the top label can
    // sit slightly off the plot's top: Ph = 204 with 11 labels gives steps of 20 and a top label
    // at 200. A single label gets gap 0, avoiding a division by zero.
    const double gap = m > 1 ? std::floor(Ph / (m - 1) + 0.5) : 0;
    for (int i = 1; i <= m; ++i) {
        const double ly = base - (i - 1) * gap;
        auto* t = text(deps, g, o.yAxiesLbl[i - 1], 12, kGrey);
        t->id = QStringLiteral("pillarYLabel_%1").arg(i);
        t->setAnchor(1, 0.5);
        t->setPos(X0 - 5, ly);
        if (i > 1) {
            auto* tick = text(deps, g, QStringLiteral("-"), 12, kGrey);
            tick->setAnchor(1, 0.5);
            tick->setPos(X0 + 1, ly);
        }
    }

    const int n = int(o.dataTbl.size());
    // The extra half column leaves equal margins at both ends: Pw = 300 and n = 7 give c = 40,
    // with the first centre 30 right of the axis and the last 30 before its end.
    const double c = n > 0 ? Pw / (n + 0.5) : 0;
    // Bottom up: environment, fitness, practice, rest, nutrition, mood.
    for (int i = 1; i <= n; ++i) {
        const QJsonObject entry = o.dataTbl.at(i - 1).toObject();
        const double xi = X0 + i * c - c / 4;
        auto* date = text(deps, g, dateLabel(entry.value(QStringLiteral("performanceDate")).toString()), 12, kGrey);
        date->id = QStringLiteral("pillarDate_%1").arg(i);
        date->setAnchor(0.5, 0);
        date->setPos(xi, base + 5);
        auto* tick = text(deps, g, QStringLiteral("-"), 12, kGrey);
        tick->setRotation(90);
        tick->setPos(xi, base + 2);

        double bottom = base - 1;
        // Counting down puts the last pillar at the bottom, while k still picks the colour, so
        // segments and legend squares agree. With Ph = 240 a rating of 5 is 20 high; a rating of 0
        // is skipped without moving bottom, so no gap appears.
        for (int k = int(kPillars.size()) - 1; k >= 0; --k) {
            const QString key = QString::fromLatin1(kPillars[size_t(k)]);
            const double segH = (Ph / 6) * rating(entry.value(key)) * 10 / 100;
            if (segH <= 0) continue;
            auto* seg = d.newRect(g, xi, bottom, c - 10, segH);
            seg->setAnchor(0.5, 1);
            seg->setPos(xi, bottom);
            seg->id = QStringLiteral("pillarSegment_%1_%2").arg(i).arg(key);
            fill(seg, o.colorTable.value(k, QStringLiteral("FFFFFF")));
            bottom -= segH;
        }
    }

    if (!o.legendTbl.isEmpty()) {
        const double side = deps.isiPad ? 8 : 7, gapText = deps.isiPad ? 5 : 3, size = deps.isiPad ? 9 : 8;
        double lx = X0 - (deps.isiPad ? 22 : 20);
        const double ly = base + 30;
        for (int i = 1; i <= o.legendTbl.size(); ++i) {
            auto* sq = d.newRect(g, lx + side / 2, ly, side, side);
            sq->id = QStringLiteral("pillarLegendSquare_%1").arg(i);
            fill(sq, o.colorTable.value(i - 1, QStringLiteral("FFFFFF")));
            auto* t = text(deps, g, o.legendTbl[i - 1], size, kLegendGrey);
            t->id = QStringLiteral("pillarLegendText_%1").arg(i);
            t->setAnchor(0, 0.5);
            t->setPos(lx + side + gapText, ly);
            // The step depends on the measured text width, so the text must exist before lx moves
            // on to the next square.
            lx += side + t->width() + gapText + 4;
        }
    }

    // Fades in: the group's own frames, so the fade ends with the group.
    g->setAlpha(0);
    const qint64 start = d.scheduler().getTimer();
    // The handler needs its own id to unregister, but the id is known only after addEnterFrame
    // returns; the shared int lets the assignment reach the copy the lambda holds.
    auto id = std::make_shared<int>(0);
    QPointer<plat::Group> self(g);
    *id = g->timers().addEnterFrame([self, start, id](const plat::FrameEvent& e) {
        if (!self) return;
        const double a = std::min(1.0, double(e.time - start) / kFadeMs);
        self->setAlpha(a);
        if (a >= 1) self->timers().removeEnterFrame(*id);
    });
    return g;
}

} // namespace training::quorin_chartsLib
