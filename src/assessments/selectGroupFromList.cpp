#include "assessments/selectGroupFromList.h"

#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

namespace assessments {

namespace {
constexpr int kNameBytes = 24;

// A group file's name without its ending ".json"; other names as they are.
QString withoutJsonEnding(const QString& file) {
    return file.endsWith(QLatin1String(".json")) ? file.chopped(5) : file;
}
} // namespace

SelectGroupFromList::SelectGroupFromList(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

SelectGroupFromList::~SelectGroupFromList() { dismiss(); }

bool SelectGroupFromList::isShown() const { return group_ && !group_->isRemoved(); }
plat::Group* SelectGroupFromList::group() const { return group_.data(); }
plat::TableView* SelectGroupFromList::table() const { return table_.data(); }

void SelectGroupFromList::dismiss() {
    ++generation_;
    radios_.clear();
    if (group_) group_->removeSelf();
    group_ = nullptr;
}

void SelectGroupFromList::show(Params params) {
    dismiss();
    params_ = std::move(params);
    selected_.clear();
    closing_ = false;

    plat::Platform& p = deps_.platform;
    plat::Display& d = p.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.layout.fontName;
    const QString id = QStringLiteral("selectGroupFromList");
    group_ = newDialogGroup(p, id);
    plat::Group* g = group_;
    const double pw = 0.8 * W, ph = 0.8 * H, top = 20, left = (W - pw) / 2;
    addDialogPanel(p, g, id + QStringLiteral("Panel"), pw, top, ph);
    addDialogText(p, g, id + QStringLiteral("Title"), params_.titleText, W / 2, top + 22, 17, font);

    const double listTop = top + 50, buttonsTop = top + ph - 40;
    const int maxRows = listRowsInView(deps_.layout.isiPad);
    const int rows = std::min(maxRows, int(params_.list.size()));
    plat::TableViewOptions to = nameListOptions(id + QStringLiteral("List"), left + 10, listTop, pw - 20,
                                                std::max(0.0, std::min(rows * kListRowHeight, buttonsTop - 30 - listTop)));
    to.onRowRender = [this, font](plat::RowRenderEvent& e) {
        const QString name = e.params.value(QStringLiteral("name")).toString();
        plat::SwitchOptions so;
        so.id = QStringLiteral("radio_") + name;
        so.style = QStringLiteral("radio");
        so.x = 18;
        so.y = e.height / 2;
        so.width = 25;
        so.height = 25;
        so.initialState = name == selected_;
        so.onPress = [this, name](plat::SwitchEvent&) { select(name); };
        radios_[name] = plat::Switch::create(deps_.platform.display(), e.row, std::move(so));
        addRowLabel(deps_.platform.display(), e.row, listRowText(name, kNameBytes, deps_.strings), 40, e.height, font);
    };
    table_ = plat::TableView::create(d, g, std::move(to));
    for (const QString& file : params_.list) table_->insertRow(nameListRow(withoutJsonEnding(file)));

    addButtonPair(p, g, left, pw, top + ph - 20, font, id + QStringLiteral("Continue"), QStringLiteral("Continue"),
                  [this] { close(true); }, id + QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                  [this] { close(false); });
}

void SelectGroupFromList::select(const QString& name) {
    if (closing_) return;
    selected_ = name;
    // Exactly the chosen row's button is on, whichever rows are drawn now.
    for (auto& [rowName, radio] : radios_)
        if (radio) radio->setState(rowName == selected_);
}

void SelectGroupFromList::close(bool accepted) {
    if (closing_ || !group_) return;   // a second release before the close does nothing
    closing_ = true;
    const int gen = generation_;
    scope_.performWithDelay(kCloseDelayMs, [this, gen, accepted] {
        if (gen != generation_) return;
        Callback callback = params_.callback;
        std::optional<ListChoice> answer;
        if (accepted) answer = ListChoice{QStringLiteral("OK"), selected_};
        dismiss();
        if (callback) callback(std::move(answer));
    });
}

} // namespace assessments
