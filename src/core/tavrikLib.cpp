// The toolkit object itself: loading, the modal bookkeeping, the pieces the
// dialogs share (veil, texts, buttons), the bottom-bar switch and the small
// display and file utilities. Each other section has its own source file
// beside this one (tavrikLib_<section>.cpp).
#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "platform/platform.h"
#include "platform/reachability.h"
#include "platform/scenes.h"
#include "platform/tcp_socket.h"

#include <QDebug>
#include <algorithm>

namespace tavrik {

Color TavrikLib::paletteColour(const char* name) { return *getColor(QString::fromLatin1(name)); }

void TavrikLib::fillWith(plat::DisplayObject* o, const Color& c, double a) {
    if (o && c.size() >= 3) o->setFillColor(c[0], c[1], c[2], a);
}

TavrikLib::TavrikLib(Deps deps)
    : platform_(deps.platform),
      display_(deps.platform.display()),
      scheduler_(deps.platform.scheduler()),
      app_(deps.state),
      settings_(deps.settings),
      strings_(deps.strings),
      reachability_(deps.reachability),
      cfg_(std::move(deps.config)) {
    pieMask_ = display_.newMask(QString::fromLatin1(PieMaskFile));
    if (!pieMask_) qWarning().noquote() << "toolkit: no pie chart mask" << PieMaskFile;
    factoryPresetTbl_ = {QStringLiteral("Stabilize"), QStringLiteral("Easy"), QStringLiteral("Medium"),
                         QStringLiteral("Hard")};
    checkNewPatternNames();
    if (reachability_) {
        app_.isConnection = reachability_->isReachable();
        reachabilityListener_ = reachability_->addListener([this](bool up) { app_.isConnection = up; });
    }
}

TavrikLib::~TavrikLib() {
    if (reachability_ && reachabilityListener_) reachability_->removeListener(reachabilityListener_);
    for (auto& s : tcpTests_) s->close();
}

void TavrikLib::call(const char* where, const std::function<void()>& fn) {
    if (fn) platform_.dispatcher().run(where, fn);
}

plat::Group* TavrikLib::topLayer() {
    plat::Group& layer = platform_.scenes().topLayer();
    layer.toFront();
    return &layer;
}

std::shared_ptr<TavrikLib::Modal> TavrikLib::openModal(plat::DisplayObject* group) {
    std::erase_if(modals_, [](const auto& m) { return !m->isOpen(); });
    auto m = std::make_shared<Modal>();
    m->group = group;
    modals_.push_back(m);
    // A dialog its caller removes, or one that goes with its parent, no longer holds the chart page.
    QObject::connect(group, &plat::DisplayObject::removed, &receiver_, [this] { updateChartPageActive(); });
    QObject::connect(group, &QObject::destroyed, &receiver_, [this] { updateChartPageActive(); });
    app_.isChartPageActive = false;
    return m;
}

void TavrikLib::closeModal(const std::shared_ptr<Modal>& modal) {
    modal->closed = true;
    updateChartPageActive();
}

void TavrikLib::updateChartPageActive() {
    app_.isChartPageActive = std::none_of(modals_.begin(), modals_.end(), [](const auto& m) { return m->isOpen(); });
}

int TavrikLib::openAlertCount() const {
    return static_cast<int>(std::count_if(alerts_.begin(), alerts_.end(), [](const auto& a) { return a->isOpen(); }));
}

std::vector<QPointer<plat::WidgetHost>> TavrikLib::onScreenNativeObjects() const {
    std::vector<QPointer<plat::WidgetHost>> out;
    for (const auto& f : nativeFields_)
        if (f && !f->isRemoved()) out.push_back(f);
    return out;
}

plat::Group* TavrikLib::makeModalGroup(const QString& id) {
    plat::Group* g = display_.newGroup(topLayer());
    g->id = id;
    return g;
}

void TavrikLib::addVeil(plat::Group* g) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    auto* veil = display_.newRect(g, W / 2, H / 2, W, H);
    veil->id = QStringLiteral("veil");
    veil->setFillColor(1, 1, 1, 0.6);
    auto* blocker = display_.newRect(g, W / 2, H / 2, W, H);
    blocker->id = QStringLiteral("touchBlocker");
    blocker->setAlpha(0);
    blocker->hitTestable = true;
    blocker->addTouchListener([](plat::TouchEvent&) { return true; });
    blocker->addTapListener([](plat::TapEvent&) { return true; });
}

plat::Text* TavrikLib::newText(plat::Group* parent, const QString& text, double size, double wrap, const QString& align,
                               const QString& font) {
    plat::TextOptions o;
    o.text = text;
    o.fontSize = size;
    o.width = wrap;
    o.align = align;
    o.font = font.isEmpty() ? cfg_.fontName : font;
    auto* t = display_.newText(parent, o);
    t->setFillColor(1, 1, 1);
    return t;
}

plat::Group* TavrikLib::makeButton(plat::Group* parent, const QString& id, const QString& label, double cx, double cy,
                                   double w, double h, const Color& colour,
                                   std::function<void(const ButtonRelease&)> onRelease, int buttonId) {
    plat::Group* g = display_.newGroup(parent);
    g->id = id + QStringLiteral("Group");
    auto* r = display_.newRoundedRect(g, cx, cy, w, h, 4);
    r->id = id;
    fillWith(r, colour);
    auto* t = newText(g, label, 16);
    t->id = id + QStringLiteral("Label");
    t->setPos(cx, cy);
    QPointer<plat::Text> text = t;
    QPointer<plat::Rect> rect = r;
    r->addTouchListener([this, rect, text, onRelease, buttonId](plat::TouchEvent& e) {
        if (!rect) return true;
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(rect, e.id);
            if (text) text->setAlpha(0.5);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            if (text) text->setAlpha(1);
            if (display_.focus() == rect) display_.setFocus(nullptr, e.id);
            if (e.phase == QLatin1String("ended") && isWithinBounds(*rect, e)) {
                ButtonRelease rel;
                rel.x = e.x;
                rel.y = e.y;
                rel.id = buttonId;
                rel.target = rect.data();
                onRelease(rel);
            }
        }
        return true;
    });
    return g;
}

void TavrikLib::setVisibleGlobalGrp(bool visible) {
    plat::Group* bar = app_.bottomBarGrp;
    if (!bar || bar->isRemoved() || app_.isAssessment) return;
    bar->setVisible(visible);
}

// ----------------------------------------------------------------- utilities

bool TavrikLib::removeThisFile(const QString& name) {
    if (name.isEmpty()) return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || parts.contains(QStringLiteral("..")) ||
        name.contains(QLatin1Char(':'))) {
        qInfo().noquote() << "removeThisFile: refused" << name;
        return false;
    }
    plat::Storage& st = platform_.storage();
    if (!st.exists(name)) {
        qInfo().noquote() << "removeThisFile: no file" << name;
        return false;
    }
    return st.remove(name);
}

void TavrikLib::fitImage(plat::DisplayObject* image, double width, double height, bool allowEnlarge) {
    if (!image || image->width() <= 0 || image->height() <= 0) return;
    double f = height / image->height();
    if (image->width() * f > width) f = width / image->width();
    if (f > 1 && !allowEnlarge) return;
    image->setScale(image->xScale() * f, image->yScale() * f);
}

double TavrikLib::getTextHeight(const QString& text, const QString& font, double size, double wrapWidth) {
    plat::TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = size;
    o.width = wrapWidth;
    auto* t = display_.newText(nullptr, o);
    const double h = t->height();
    t->removeSelf();
    return h;
}

int TavrikLib::fitTextToWidth(const QString& text, const QString& font, double width, int maxSize) {
    plat::TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = 1;
    auto* t = display_.newText(nullptr, o);
    int size = 1;
    for (; size < maxSize; ++size) {
        t->setFontSize(size);
        if (t->width() >= width) break;
    }
    t->removeSelf();
    return size;
}

void TavrikLib::outlineWith(plat::DisplayObject* obj, const QString& brushFile, const Color& colour, double width) {
    if (!obj || colour.size() < 3) return;
    obj->setStrokeColor(colour[0], colour[1], colour[2]);
    obj->setStrokeWidth(width);
    obj->setStrokeImage(brushFile);
}

void TavrikLib::setSharpStroke(plat::DisplayObject* obj, const Color& colour, double width) {
    outlineWith(obj, QStringLiteral("images/stroke.png"), colour, width);
}

} // namespace tavrik
