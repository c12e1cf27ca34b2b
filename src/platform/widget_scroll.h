#pragma once
// Scroll view and table view: a clipped content group that follows a drag,
// keeps moving with momentum on frame events after release, slows down with
// friction and springs back inside its bounds. A table view is a vertical
// scroll view of rows that the app draws in onRowRender.
#include "platform/controls.h"

#include <QVariantMap>

namespace plat {

class ScrollView;

struct ScrollEvent {
    // The touch phases "began", "moved", "ended", "cancelled"; an empty phase
    // with limitReached set when moving content hits an edge.
    QString phase;
    ScrollView* target = nullptr;
    double x = 0, y = 0, xStart = 0, yStart = 0;   // content units
    int id = 0;                 // the touch's id
    bool limitReached = false;
    QString direction;          // with limitReached: "up", "down", "left", "right"
};
using ScrollListener = std::function<void(ScrollEvent&)>;

struct ScrollViewOptions {
    QString id;
    double left = 0, top = 0, width = 320, height = 480;
    double scrollWidth = 0, scrollHeight = 0;   // 0: the extent of the content
    bool horizontalScrollDisabled = false;
    bool verticalScrollDisabled = false;
    QColor background = Qt::white;              // transparent: no background drawn (touches still taken)
    double friction = 0.972;                    // velocity kept per 1/60 s of momentum
    bool isBounceEnabled = true;
    ScrollListener listener;
};

class ScrollView : public Control {
    Q_OBJECT
public:
    static ScrollView* create(Display& display, Group* parent, ScrollViewOptions options);

    // Objects go here, in coordinates from the view's top left.
    Group* content() const { return content_; }
    void insert(DisplayObject* obj) { content_->insert(obj); }

    // The content's offset: 0, 0 at the top left; negative when scrolled down or right.
    QPointF contentPosition() const { return {cx_, cy_}; }
    // Moves the content to an offset (clamped to the bounds), at once or over ms.
    void scrollToPosition(double x, double y, int ms = 0, std::function<void()> onComplete = {});
    // "top", "bottom", "left" or "right".
    void scrollTo(const QString& edge, int ms = 0, std::function<void()> onComplete = {});
    void setScrollWidth(double w) { opts_.scrollWidth = w; }
    void setScrollHeight(double h) { opts_.scrollHeight = h; }
    void setIsLocked(bool locked) { locked_ = locked; }
    bool isMoving() const { return frameListener_ != 0; }
    double viewWidth() const { return opts_.width; }
    double viewHeight() const { return opts_.height; }

    // Hands a touch that an object inside began over to the view (a button
    // whose finger starts to drag): the view scrolls from now on.
    void takeFocus(const TouchEvent& e);
    // Whether a move from the touch's start by dx, dy would scroll this view.
    bool scrollsFor(double dx, double dy) const;

protected:
    ScrollView(Display& d, Group* parent, ScrollViewOptions o);
    // For table views: the touch began (wasMoving: it stopped moving content),
    // became a scroll, ended (scrolled: it moved the content).
    virtual void touchBegan(const TouchEvent& e, bool wasMoving) {}
    virtual void scrollStarted() {}
    virtual void touchMovedWithoutScroll(const TouchEvent& e) {}
    virtual void touchFinished(const TouchEvent& e, bool scrolled, bool cancelled) {}
    virtual double contentExtentX() const;
    virtual double contentExtentY() const;
    double minX() const;
    double minY() const;
    void moveContent(double x, double y);

    ScrollViewOptions opts_;
    Group* content_ = nullptr;

private:
    bool onTouch(TouchEvent& e);
    void startMomentum();
    void stopMomentum();
    void onFrame(qint64 now);
    void notify(const QString& phase, const TouchEvent* e, const QString& direction = {});

    double cx_ = 0, cy_ = 0;
    bool tracking_ = false, scrolled_ = false, locked_ = false;
    int touchId_ = 0;
    double startCx_ = 0, startCy_ = 0;
    struct Sample { qint64 t; double x, y; };
    std::vector<Sample> samples_;
    double vx_ = 0, vy_ = 0;                 // content units per ms
    int frameListener_ = 0;
    qint64 lastFrame_ = 0;
    bool hitX_ = false, hitY_ = false;       // a limit already reported during this motion
    // scrollToPosition over time
    bool animating_ = false;
    qint64 animStart_ = 0;
    int animMs_ = 0;
    QPointF animFrom_, animTo_;
    std::function<void()> animDone_;
};

// ---------------------------------------------------------------- Table view

class TableView;

struct RowOptions {
    double rowHeight = 0;           // 0: the table's row height
    bool isCategory = false;
    QColor rowColor = Qt::white;
    QColor overColor = QColor(210, 225, 250);
    QColor lineColor = QColor(220, 220, 225);
    QVariantMap params;
};

struct RowRenderEvent {
    TableView* target = nullptr;
    Group* row = nullptr;           // draw into it, from (0, 0) to (width, height)
    int index = 0;                  // 1-based
    double width = 0, height = 0;
    QVariantMap params;
};

struct RowTouchEvent {
    // "press" (held 110 ms), "release" (ended after a press), "tap" (a quick
    // touch), "cancelled" (the press turned into a scroll), "swipeLeft", "swipeRight"
    QString phase;
    TableView* target = nullptr;
    Group* row = nullptr;
    int index = 0;
    QVariantMap params;
};

struct TableViewOptions {
    QString id;
    double left = 0, top = 0, width = 320, height = 480;
    double rowHeight = 40;
    QColor background = Qt::white;
    bool noLines = false;
    double friction = 0.972;
    std::function<void(RowRenderEvent&)> onRowRender;
    std::function<void(RowTouchEvent&)> onRowTouch;
    ScrollListener listener;
};

class TableView : public ScrollView {
    Q_OBJECT
public:
    static TableView* create(Display& display, Group* parent, TableViewOptions options);

    void insertRow(RowOptions row = {});
    // Removes rows by 1-based index; later rows move up.
    void deleteRows(std::vector<int> indices);
    void deleteAllRows();
    // Draws every row again through onRowRender.
    void reloadData();
    void scrollToIndex(int index, int ms = 0, std::function<void()> onComplete = {});
    int numRows() const { return static_cast<int>(rows_.size()); }
    Group* rowGroup(int index) const;          // 1-based
    QVariantMap rowParams(int index) const;
    int rowAt(double contentX, double contentY) const;   // 1-based, 0 when none

protected:
    TableView(Display& d, Group* parent, TableViewOptions o);
    void touchBegan(const TouchEvent& e, bool wasMoving) override;
    void scrollStarted() override;
    void touchMovedWithoutScroll(const TouchEvent& e) override;
    void touchFinished(const TouchEvent& e, bool scrolled, bool cancelled) override;
    double contentExtentY() const override;

private:
    struct Row {
        RowOptions opts;
        double y = 0, h = 0;
        Group* group = nullptr;
        Rect* bg = nullptr;
        Path* line = nullptr;
    };
    void render(Row& r, int index);
    void relayout();
    void highlight(int index, bool on);
    void rowEvent(const QString& phase, int index);
    void cancelPress();

    TableViewOptions topts_;
    std::vector<Row> rows_;
    int pressed_ = 0;                // row the touch is on
    bool pressShown_ = false;
    TimerHandle pressTimer_;
};

} // namespace plat
