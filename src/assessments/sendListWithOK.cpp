#include "assessments/sendListWithOK.h"

#include "cloud/dropboxapi.h"
#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSendList, "solvane.sendListWithOK")

namespace assessments {

namespace {

const QString kResultSheet = QStringLiteral("images/functional/result.png");
const QString kLoginSheet = QStringLiteral("images/login.png");

void colour(plat::DisplayObject* o, const char* name) {
    if (!o) return;
    if (const auto c = tavrik::getColor(QString::fromLatin1(name))) o->setFillColor((*c)[0], (*c)[1], (*c)[2]);
}

} // namespace

SendListWithOK::SendListWithOK(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform.scheduler()) {}

SendListWithOK::~SendListWithOK() {
    if (frame_.group) frame_.group->removeSelf();
}

std::vector<SendListWithOK::Upload> SendListWithOK::uploadsFor(const QString& recipient, const QString& fileName,
                                                                const QString& mode, bool updateUserConfig) {
    // A recipient is a folder name as the store lists it (or an administrator's
    // e-mail address), the file a local name already made safe: neither is
    // escaped a second time, and whatever is not in the safe form is made so.
    const QString folder = QLatin1Char('/') + utils::pathElement(recipient.trimmed());
    const QString file = utils::pathElement(fileName);
    std::vector<Upload> out;
    const QString userConfig = folder + QStringLiteral("/config/userConfig.json");
    if (mode == QLatin1String("groups")) {
        out.push_back({fileName, folder + QStringLiteral("/groups/") + file});
        if (updateUserConfig) out.push_back({QString::fromLatin1(kStagedUserConfigFile), userConfig});
        return out;
    }
    out.push_back({fileName, folder + QStringLiteral("/config/") + file});
    if (updateUserConfig) out.push_back({QString::fromLatin1(kStagedUserConfigFile), userConfig});
    out.push_back({QStringLiteral("mode.json"), folder + QStringLiteral("/config/mode.json")});
    return out;
}

bool SendListWithOK::okShown() const { return ok_ && ok_->group()->isVisible(); }

void SendListWithOK::show(Params params) {
    if (frame_.group) frame_.group->removeSelf();
    scope_.cancelAll();
    ++serial_;
    params_ = std::move(params);
    entries_.clear();
    rows_.clear();
    outcomes_ = 0;
    nextCheck_ = 0;
    for (const QString& n : params_.list) entries_.push_back({n});

    plat::Display& d = deps_.platform.display();
    const double H = d.contentHeight();
    frame_ = makeDialogFrame(d, *deps_.toolkit.topLayer(),
                             {.id = QStringLiteral("sendList"),
                              .title = deps_.strings.GetAppString(params_.titleText),
                              .panelHeight = H * 0.8,
                              .panelCentreY = 20 + H * 0.4});
    dialogText(d, frame_.group, QStringLiteral("sendListSubTitle"), deps_.strings.GetAppString(params_.subTitleText),
               frame_.centreX(), frame_.top + 42, 17, frame_.width - 16);
    const double listTop = frame_.top + 60;
    const double listH =
        std::min({listRowsInView(deps_.isiPad) * kRowHeight, std::max<double>(1, int(entries_.size())) * kRowHeight,
                  frame_.bottom() - kDialogButtonHeight - 30 - listTop});
    plat::ScrollViewOptions so =
        frameListOptions(frame_, QStringLiteral("sendListRows"), listTop, listH, QColor(Qt::transparent));
    so.scrollHeight = std::max(listH, entries_.size() * kRowHeight);
    list_ = plat::ScrollView::create(d, frame_.group, std::move(so));
    const double w = list_->viewWidth();

    const plat::Picture result = d.loadPicture(kResultSheet);
    const plat::Picture login = d.loadPicture(kLoginSheet);
    std::shared_ptr<plat::ImageSheet> resultSheet, loginSheet;
    if (!result.isNull()) resultSheet = d.newImageSheet(kResultSheet, result.width() / 3, result.height(), 3);
    if (!login.isNull()) loginSheet = d.newImageSheet(kLoginSheet, login.height(), login.height(), 9);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const double y = i * kRowHeight + kRowHeight / 2;
        Row row;
        row.name = dialogText(d, list_->content(), QStringLiteral("sendRow%1").arg(i + 1),
                              cutName(deps_.strings.GetAppString(entries_[i].name)), 6, y, 15, 0, QStringLiteral("left"));
        row.name->setAnchor(0, 0.5);
        plat::SpinnerOptions sp;
        sp.id = QStringLiteral("sendSpinner%1").arg(i + 1);
        sp.x = w - 20;
        sp.y = y;
        sp.width = sp.height = 25;
        auto* spinner = plat::Spinner::create(d, list_->content(), sp);
        spinner->start();
        row.spinner = spinner->group();
        rows_.push_back(row);
    }
    // The icons are made when an outcome needs one.
    resultSheet_ = resultSheet;
    loginSheet_ = loginSheet;

    addDialogButton(d, frame_, QStringLiteral("sendListOK_btn"), QStringLiteral("OK"), frame_.centreX(), frame_.width,
                    [this] {
                        if (!okShown()) return;
                        auto cb = params_.callback;
                        closeDialog(frame_, scope_, [cb] {
                            if (cb) cb();
                        });
                    });
    ok_ = plat::Control::of<plat::Button>(frame_.group->findById(QStringLiteral("sendListOK_btn"), false));
    if (ok_) ok_->group()->setVisible(false);

    if (entries_.empty()) {
        if (ok_) ok_->group()->setVisible(true);
        return;
    }
    check(nextCheck_++);
    if (entries_.size() > 1)
        scope_.performWithDelay(kCheckIntervalMs, [this] {
            if (nextCheck_ < int(entries_.size())) check(nextCheck_++);
        }, int(entries_.size()) - 1);
}

void SendListWithOK::check(int index) {
    if (!deps_.cloudDeps) {
        setState(index, QStringLiteral("error"));
        return;
    }
    // An administrator named by e-mail has no user folder of that name: the
    // group goes to the folder their address names, which the upload makes.
    if (params_.mode == QLatin1String("groups") && entries_[size_t(index)].name.contains(QLatin1Char('@'))) {
        sendNext(index, 0);
        return;
    }
    const int serial = serial_;
    std::weak_ptr<int> alive = alive_;
    utils::dropboxUserExists(deps_.cloudDeps(), entries_[size_t(index)].name,
                             [this, alive, serial, index](const utils::CloudUserExists& answer) {
                                 if (alive.expired() || serial != serial_) return;
                                 if (!answer.ok) {
                                     // Not known to exist: nothing may be written there.
                                     setState(index, QStringLiteral("error"));
                                     return;
                                 }
                                 if (!answer.exists) {
                                     setState(index, QStringLiteral("nouser"));
                                     return;
                                 }
                                 sendNext(index, 0);
                             });
}

void SendListWithOK::sendNext(int index, size_t step) {
    const Entry& e = entries_[size_t(index)];
    const std::vector<Upload> uploads = uploadsFor(e.name, params_.fileName, params_.mode, params_.updateUserConfig);
    if (step >= uploads.size()) {
        setState(index, QStringLiteral("finished"));
        return;
    }
    const utils::CloudDeps cloud = deps_.cloudDeps();
    const int serial = serial_;
    std::weak_ptr<int> alive = alive_;
    cloud.fileStore.upload(uploads[step].localName, plat::Folder::Documents, uploads[step].remotePath,
                           [this, alive, serial, index, step](const cloud::FileStoreEvent& ev) {
                               if (alive.expired() || serial != serial_) return;
                               if (!ev.isError && ev.status == 200) {
                                   sendNext(index, step + 1);
                                   return;
                               }
                               qCWarning(lcSendList) << "an upload failed with status" << ev.status;
                               utils::uploadErrorLog(deps_.cloudDeps(), ev.toJson());
                               setState(index, QStringLiteral("error"));
                           });
}

void SendListWithOK::setState(int index, const QString& state) {
    Entry& e = entries_[size_t(index)];
    if (e.state != QLatin1String("ready")) return;
    e.state = state;
    ++outcomes_;
    Row& row = rows_[size_t(index)];
    plat::Display& d = deps_.platform.display();
    if (row.spinner) {
        if (auto* sp = plat::Control::of<plat::Spinner>(row.spinner)) sp->stop();
        const QPointF at(row.spinner->x(), row.spinner->y());
        row.spinner->removeSelf();
        std::shared_ptr<plat::ImageSheet> sheet = state == QLatin1String("nouser") ? loginSheet_ : resultSheet_;
        if (sheet && list_) {
            const int frame = state == QLatin1String("finished") ? 1 : state == QLatin1String("nouser") ? 3 : 2;
            row.icon = d.newSprite(list_->content(), sheet, {{QStringLiteral("icon"), {frame}}});
            row.icon->setSize(20, 20);
            row.icon->setPos(at.x(), at.y());
            row.icon->id = QStringLiteral("sendIcon%1_%2").arg(index + 1).arg(state);
        }
    }
    colour(row.name, state == QLatin1String("finished") ? "green" : "red");
    if (outcomes_ == int(entries_.size()) && ok_) {
        ok_->group()->setVisible(true);
        ok_->group()->toFront();
    }
}

} // namespace assessments
