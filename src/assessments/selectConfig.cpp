/*
 * Lists the stored configuration files of a cloud folder and answers with the one the user picks.
 * show() builds the dialog empty and then asks for the listing; the answer fills the rows through
 * showRows(), a touch on a row goes to choose(), and OK hands the chosen file to finish(). files_
 * and names_ run in parallel, one entry per row. serial_ and alive_ keep an answer for an earlier
 * showing, or for a destroyed dialog, from touching the current state.
 */
#include "assessments/selectConfig.h"

#include "assessments/assessmentConfig.h"

#include "core/activityIndicator.h"
#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

#include <algorithm>

namespace assessments {

namespace {

const QString kJson = QStringLiteral(".json");

} // namespace

SelectConfig::SelectConfig(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform.scheduler()) {}

// The frame belongs to the toolkit's top layer and would otherwise stay on screen with buttons
// that point to a dead object.
SelectConfig::~SelectConfig() {
    if (frame_.group) frame_.group->removeSelf();
}

void SelectConfig::show(Params params) {
    if (frame_.group) frame_.group->removeSelf();
    scope_.cancelAll();
    // Marks the answers to earlier listings as stale: one asked for under serial 4 finds 5 here
    // after a reopening and fills no rows.
    ++serial_;
    params_ = std::move(params);
    files_.clear();
    names_.clear();
    chosen_.clear();
    plat::Display& d = deps_.platform.display();
    const double H = d.contentHeight();
    frame_ = makeDialogFrame(d, *deps_.toolkit.topLayer(),
                             {.id = QStringLiteral("selectConfig"),
                              .title = deps_.strings.GetAppString(QStringLiteral("Load Assessment")),
                              .panelHeight = H * 0.8,
                              .panelCentreY = H / 2});
    const double listTop = frame_.top + 45;
    // The list gets its preferred number of rows, or less where the panel is too low: it must end
    // 20 units above the buttons.
    const double listH =
        std::min(listRowsInView(deps_.isiPad) * kRowHeight, frame_.bottom() - kDialogButtonHeight - 20 - listTop);
    list_ = plat::ScrollView::create(
        d, frame_.group,
        frameListOptions(frame_, QStringLiteral("selectConfigList"), listTop, listH, QColor(255, 255, 255, 40)));
    addDialogButtonPair(
        d, frame_, QStringLiteral("selectConfigOK_btn"), QStringLiteral("OK"),
        [this] {
            // OK without a choice counts as cancelling. Otherwise the answer carries the full file
            // name, ending included, not the name shown in the row.
            if (chosen_.isEmpty()) finish({QStringLiteral("Cancelled"), {}, {}});
            else finish({QStringLiteral("OK"), chosen_, QStringLiteral("assess")});
        },
        QStringLiteral("selectConfigCancel_btn"), QStringLiteral("Cancel"),
        [this] { finish({QStringLiteral("Cancelled"), {}, {}}); });
    // Comes last, since an answer may fill list_ and needs the open frame.
    getList();
}

void SelectConfig::getList() {
    // Without cloud access the dialog stays open with an empty list, and either button then
    // answers "Cancelled".
    if (!deps_.cloudDeps) return;
    if (deps_.busy) deps_.busy->start();
    const int serial = serial_;
    std::weak_ptr<int> alive = alive_;
    utils::listFolderOrEmpty(deps_.cloudDeps(), QStringLiteral("/globals/assess"),
                             [this, alive, serial](const utils::CloudNameList& result) {
                                 // Must stay the first test, as everything after it reads members
                                 // through this.
                                 if (alive.expired()) return;
                                 // Done before the stale check, because an outdated answer still
                                 // has to undo the start() of its own request.
                                 if (deps_.busy) deps_.busy->stop();
                                 if (serial != serial_ || !frame_.isOpen()) return;
                                 if (!result.ok) {
                                     tavrik::AlertOptions o;
                                     o.title = QStringLiteral("Load Assessment");
                                     o.message1 = QStringLiteral("Failed");
                                     // A status above 0 is shown as a number; anything else means
                                     // that no reply came.
                                     o.message2 = result.status > 0 ? QString::number(result.status)
                                                                    : QStringLiteral("No Reply");
                                     o.button1 = QStringLiteral("Ok");
                                     o.warning = true;
                                     deps_.toolkit.showAlert(o);
                                 }
                                 showRows(result.names);
                             });
}

void SelectConfig::showRows(const QStringList& files) {
    // Other files in the folder are skipped; the ending matches in any case, so "A.JSON" is kept.
    files_.clear();
    for (const QString& f : files)
        if (f.endsWith(kJson, Qt::CaseInsensitive)) files_ << f;
    // Sorted before the rows are built, as a row's index is also its place in files_ and names_.
    // Ignoring case puts "alpha.json" before "Beta.json".
    std::sort(files_.begin(), files_.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names_.clear();
    if (!list_) return;
    plat::Display& d = deps_.platform.display();
    // Rows of a previous fill are removed first; taking child 0 each time works because the rest
    // move up.
    plat::Group* content = list_->content();
    while (content->numChildren() > 0) content->child(0)->removeSelf();
    const double w = list_->viewWidth();
    for (int i = 0; i < files_.size(); ++i) {
        const QString file = files_.at(i);
        // Shown, and named, as the administrator typed it when saving.
        const QString name = storedConfigName(file);
        names_ << name;
        plat::Group* row = d.newGroup(content);
        row->id = QStringLiteral("configRow_") + name;
        // Rectangles are placed by their centre: row 2 sits at 2.5 row heights, covering 2 to 3.
        plat::Rect* bg = d.newRect(row, w / 2, i * kRowHeight + kRowHeight / 2, w, kRowHeight);
        bg->id = QStringLiteral("configRowBg_") + name;
        // Alpha 0 leaves the row without a highlight until choose() raises it to 0.35.
        bg->setFillColor(1, 1, 1, 0);
        dialogText(d, row, QStringLiteral("configRowText_") + name, cutName(deps_.strings.GetAppString(name)), 10,
                   i * kRowHeight + kRowHeight / 2, 15, 0, QStringLiteral("left"))
            ->setAnchor(0, 0.5);
        // The file name is captured by value, since the loop variable is gone when the touch
        // comes. A row is chosen on the press, not on the lift.
        bg->addTouchListener([this, file](plat::TouchEvent& e) {
            if (e.phase == QLatin1String("began")) choose(file);
            return true;
        });
    }
    // Never below the view's own height, so a short or empty list still fills it.
    list_->setScrollHeight(std::max(list_->viewHeight(), files_.size() * kRowHeight));
}

// Recolours all rows rather than remembering the last one, so a single row stays highlighted. The
// rows are found by the ids showRows() gave them; both places must build the id alike.
void SelectConfig::choose(const QString& file) {
    if (!frame_.isOpen() || !list_) return;
    chosen_ = file;
    for (int i = 0; i < files_.size(); ++i) {
        const QString name = names_.value(i);
        if (auto* bg = list_->content()->findById(QStringLiteral("configRowBg_") + name))
            bg->setFillColor(1, 1, 1, files_.at(i) == file ? 0.35 : 0);
    }
}

void SelectConfig::finish(SelectConfigAnswer answer) {
    // The copy keeps the callback valid for the delayed close even if show() has replaced params_
    // by then.
    auto cb = params_.callback;
    closeDialog(frame_, scope_, [cb, answer] {
        if (cb) cb(answer);
    });
}

} // namespace assessments
