// The editor's buttons and what each action does with its dialogs' answers.
#include "assessments/assessmentConfig.h"

#include "assessments/dialogFrame.h"
#include "assessments/adminDialogs.h"
#include "assessments/baselineControl.h"
#include "assessments/enterGroupNameWithUserList.h"
#include "assessments/listWithYesNo.h"
#include "assessments/manageAdmins.h"
#include "assessments/saveConfig.h"
#include "assessments/selectConfig.h"
#include "assessments/selectGroupFromList.h"
#include "assessments/selectUsersFromList.h"
#include "assessments/sendListWithOK.h"
#include "assessments/setUserConfig.h"
#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "pages/breath_lib.h"
#include "pages/meditation_lib.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "training/patterns.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <algorithm>

// The category takes the warnings that are logged without an alert: a settings record that could
// not be stored and a group file left out of the list.
Q_LOGGING_CATEGORY(lcConfigActions, "solvane.assessmentConfig.actions")

namespace assessments {

namespace {

// Downloads land under this staging name rather than on kConfigFile, so a failed download or a
// record with entries missing leaves the local configuration as it was.
const QString kStagedConfig = QStringLiteral("assessConfig_download.json");
const QString kAdminLevelsFile = QStringLiteral("adminLevels.json");
// Separate from kAdminLevelsFile, which is written just before an upload. This copy is deleted
// before and after the download, because the lists are parsed from the reply text.
const QString kStagedAdminLevels = QStringLiteral("adminLevels_current.json");

// One row of the button table. The action is a pointer to a member function without arguments, so
// a new button needs a row here and a method of that shape, and no change in createControls.
struct ButtonInfo {
    const char* id;
    const char* label;
    bool levelTwo;   // shown to administrators of level 2 too
    void (AssessmentConfig::*action)();
};

// Table order is screen order, filled from the left in rows of five. Level 1 sees all ten in two
// full rows; other levels see Load Assessment, Send Group and Close in the first three places.
constexpr ButtonInfo kButtons[] = {
    {"saveAssessment_btn", "Save\nAssessment", false, &AssessmentConfig::saveAssessment},
    {"setGroupToAdmin_btn", "Set Group\nTo Admin", false, &AssessmentConfig::setGroupToAdmin},
    {"loadAssessment_btn", "Load\nAssessment", true, &AssessmentConfig::loadAssessment},
    {"setBaseline_btn", "Set\nBaseline", false, &AssessmentConfig::setBaseline},
    {"createGroup_btn", "Create\nGroup", false, &AssessmentConfig::createGroup},
    {"setAdmins_btn", "Set\nAdmins", false, &AssessmentConfig::setAdmins},
    {"sendUser_btn", "Send\nUser", false, &AssessmentConfig::sendUser},
    {"importAllSettings_btn", "Import\nAll Settings", false, &AssessmentConfig::importAllSettings},
    {"sendGroup_btn", "Send\nGroup", true, &AssessmentConfig::sendGroup},
    {"close_btn", "Close", true, &AssessmentConfig::close},
};

// Turns a status into the tail of an alert: 409 gives "409", while zero or a negative number,
// which is no HTTP status, gives "No Reply".
QString statusText(int status) { return status > 0 ? QString::number(status) : QStringLiteral("No Reply"); }

// Tolerates malformed records: a missing key or a value that is not an array gives an empty list,
// and elements that are not strings are dropped, so ["ann", 5, "bob"] becomes ann and bob.
QStringList textList(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        if (e.isString()) out << e.toString();
    return out;
}

} // namespace

// Lays the buttons along the bottom of the view, which must exist already. The administrator level
// is read once here, so a later change of level does not show until the controls are built again.
void AssessmentConfig::createControls() {
    if (!panel_ || !view_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    plat::Group* g = d.newGroup(view_);
    g->id = QStringLiteral("assessmentConfigButtons");
    buttons_ = g;
    // Exactly 1 opens the full set; any other value, zero included, gets the reduced one.
    const bool levelOne = deps_.state.adminUserLevel == 1;
    const int perRow = 5;
    // The 8 leaves a margin of 4 at either side. With W = 328 a column is 64 wide and its button
    // 60, so the first spans 6 to 66 and the second starts at 70.
    const double bw = (W - 8) / perRow, bh = 44;
    // Room for two rows, the gap of 4 between them and 4 below. With H = 480 the top is 384: the
    // rows span 384 to 428 and 432 to 476. A third row would need this changed.
    const double top = H - 2 * bh - 8;
    int i = 0;
    for (const ButtonInfo& info : kButtons) {
        // Hidden buttons leave no gap: level 2 sees its three side by side.
        const bool shown = levelOne || info.levelTwo;
        // The place is computed before i moves on, so a hidden button shares the place of the next
        // shown one. At level 2, Save Assessment and Set Group To Admin sit hidden in place 0,
        // which Load Assessment then takes.
        const int col = i % perRow, line = i / perRow;
        if (shown) ++i;
        plat::ButtonOptions b;
        b.id = QString::fromLatin1(info.id);
        b.label = QString::fromLatin1(info.label);
        b.x = 4 + bw * col + bw / 2;
        b.y = top + line * (bh + 4) + bh / 2;
        b.width = bw - 4;
        b.height = bh;
        b.fill = QColor(137, 31, 192);
        b.overFill = QColor(110, 24, 155);
        b.font = deps_.layout.fontName;
        b.fontSize = 10;
        // The handler keeps its own copy of the member pointer and calls it on the captured
        // editor, so the buttons must not outlive this object.
        auto action = info.action;
        b.onRelease = [this, action](plat::ButtonEvent& e) {
            // A release with the pointer off the button does nothing, which lets a press be
            // abandoned by sliding away.
            if (e.inside) (this->*action)();
        };
        auto* button = plat::Button::create(d, g, std::move(b));
        // Hidden buttons are still created under their ids; the level decides visibility, not
        // existence.
        button->group()->setVisible(shown);
    }
}

// Gives the bottom bar back first, then takes down the panel and the buttons before detach() runs.
// Both removals go through the members, so they have to come ahead of it.
void AssessmentConfig::close() {
    if (deps_.state.bottomBarGrp) {
        deps_.state.bottomBarGrp->setVisible(true);
        deps_.state.bottomBarGrp->toFront();
    }
    if (panel_) panel_->removeSelf();
    if (buttons_) buttons_->removeSelf();
    detach();
    plat::SceneManager& scenes = deps_.platform.scenes();
    // The overlay is hidden only while it is still this editor's; if another scene has taken the
    // overlay, it stays up.
    if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName)) scenes.hideOverlay(false, {}, 0);
}

// --- helpers ---

void AssessmentConfig::alert(const QString& title, const QString& line1, const QString& line2, bool warning) {
    // No completion handler is set, so nothing waits for Ok. Callers carry on or return straight
    // after the alert, and must not rely on it having been read.
    tavrik::AlertOptions o;
    o.title = title;
    o.message1 = line1;
    o.message2 = line2;
    o.button1 = QStringLiteral("Ok");
    o.warning = warning;
    deps_.toolkit.showAlert(o);
}

// Pairs with hideBusy. The reply handlers call hideBusy before they compare opening_, so a request
// that outlives its opening still ends the indicator it started.
void AssessmentConfig::showBusy() {
    deps_.busy.start();
}

void AssessmentConfig::hideBusy() {
    deps_.busy.stop();
}

// Sends the failed reply to the error log together with the caller's context. Without a source of
// cloud access it does nothing, so callers need not check for one.
void AssessmentConfig::logReply(const cloud::FileStoreEvent& ev, QJsonObject extra) {
    if (!deps_.cloudDeps) return;
    QJsonObject record = ev.toJson();
    // The extra fields are inserted last, so on an equal key the caller's value replaces the one
    // from the reply.
    for (auto it = extra.begin(); it != extra.end(); ++it) record.insert(it.key(), it.value());
    utils::uploadErrorLog(deps_.cloudDeps(), record);
}

// True means the sending was refused and the user told, so the caller must return at once. It
// guards Send User and Send Group, which would otherwise send edits that were not saved under a
// name.
bool AssessmentConfig::refuseUnsaved() {
    if (!unsavedMarkShown()) return false;
    alert(QStringLiteral("Save Assessment"), config_.value("assessmentName").toString(),
          QStringLiteral("Save Assessment Before Sending"), true);
    return true;
}

// Shared by the pickers of Send User and Send Group. In the mode "user" the title speaks of the
// mode; in any other it names the assessment held in config_.
QString AssessmentConfig::pickerTitle() const {
    if (lastMode() == QLatin1String("user")) return QStringLiteral("Set Mode To User");
    return QStringLiteral("Send ") + config_.value("assessmentName").toString();
}

QStringList AssessmentConfig::userListFrom(const QStringList& rootNames) const {
    // The root of the store holds more than user folders. Names that isUserFolder rejects, given
    // the current administrators, are left out before sorting.
    QStringList out;
    for (const QString& n : rootNames)
        if (isUserFolder(n, deps_.state.adminUsers)) out << n;
    return sortedIgnoringCase(out);
}

// --- Save Assessment ---

void AssessmentConfig::saveAssessment() {
    // At least one page has to be checked. An item without an itemChecked entry counts as checked,
    // so [{"name": "x"}] passes, while an empty list, or one with every item set to false, is
    // refused.
    bool any = false;
    for (const QJsonValue& v : config_.value("configItems").toArray())
        if (v.toObject().value("itemChecked").toBool(true)) any = true;
    if (!any) {
        alert(QStringLiteral("Not Saving"), QStringLiteral("You Must Select One Or More Pages"), QString(), true);
        return;
    }
    // The number identifies this opening of the editor. It is compared again when the dialog
    // answers: an answer asked for in opening 3 is dropped once opening_ is 4.
    const int opening = opening_;
    saveConfig_->show({.mode = QStringLiteral("Assessment"), .callback = [this, opening](const DialogAnswer& a) {
                           if (opening != opening_) return;
                           // Any result but OK, and an OK without a name, ends the save without a
                           // message.
                           if (a.result != QLatin1String("OK") || !a.input || a.input->isEmpty()) return;
                           saveUnder(*a.input);
                       }});
}

// Asks the store whether the name is taken before anything is written there. A free name goes
// straight to uploadConfig, a taken one goes there after a Yes, and a failed listing stops the
// save.
void AssessmentConfig::saveUnder(const QString& name) {
    config_.insert("date", deps_.platform.scheduler().date(QStringLiteral("%Y-%m-%d %H:%M:%S")));
    config_.insert("source", "server");
    // The provider of cloud access may be unset. uploadConfig calls it without a test of its own,
    // and relies on having been reached through here.
    if (!deps_.cloudDeps) return;
    showBusy();
    const int opening = opening_;
    // opening_ cannot reveal that the editor object itself is gone, since reading it needs the
    // object. The weak pointer expires with alive_ and can be asked without touching this.
    std::weak_ptr<int> alive = alive_;
    // A folder the store does not have yet (the first save) lists as empty.
    utils::listFolderOrEmpty(deps_.cloudDeps(), QStringLiteral("/globals/assess"),
                             [this, alive, opening, name](const utils::CloudNameList& list) {
                                 // This test has to stay first: hideBusy, alert and opening_ all
                                 // go through this.
                                 if (alive.expired()) return;
                                 hideBusy();
                                 if (opening != opening_) return;
                                 if (!list.ok) {
                                     // Unknown whether it exists: nothing is written over.
                                     alert(QStringLiteral("Config Upload"), name,
                                           QStringLiteral("Failed:") + statusText(list.status), true);
                                     return;
                                 }
                                 // The comparison is on the file name made from the entered name
                                 // and ignores case, because Dropbox paths do too: a name that
                                 // differs from a stored one in capitals alone would land on the
                                 // same file.
                                 const QString wanted = configFileName(name);
                                 bool exists = false;
                                 for (const QString& n : list.names)
                                     if (n.compare(wanted, Qt::CaseInsensitive) == 0) exists = true;
                                 if (!exists) {
                                     uploadConfig(name);
                                     return;
                                 }
                                 tavrik::AlertOptions o;
                                 o.title = QStringLiteral("Orvell");
                                 o.message1 = name + QStringLiteral(" Exists");
                                 o.message2 = QStringLiteral("Overwrite?");
                                 o.button1 = QStringLiteral("Yes");
                                 o.button2 = QStringLiteral("No");
                                 o.warning = true;
                                 o.onComplete = [this, alive, opening, name](const tavrik::ButtonRelease& r) {
                                     // The question can stay open for long, so both guards are
                                     // repeated when it is answered; the tests made when the
                                     // listing arrived say nothing about this moment.
                                     if (alive.expired() || opening != opening_) return;
                                     // Id 1 is the first button, Yes. Any other answer leaves the
                                     // stored file alone.
                                     if (r.id == 1) uploadConfig(name);
                                 };
                                 deps_.toolkit.showAlert(o);
                             });
}

// Writes the name into the record, saves the record locally, then uploads that local file. The
// steps cannot be swapped, since the upload reads kConfigFile from Documents and not config_.
void AssessmentConfig::uploadConfig(const QString& name) {
    config_.insert("assessmentName", name);
    // The name is stored twice, as assessmentName and inside the pattern. toObject returns a copy,
    // so the changed pattern has to be inserted back.
    QJsonObject pattern = config_.value("pattern").toObject();
    pattern.insert("name", name);
    config_.insert("pattern", pattern);
    // A settings failure is logged and the save goes on, whereas a failure to write the
    // configuration itself ends it, because an older file would be uploaded in its place.
    if (!deps_.settings.set(QStringLiteral("lastMode"), QStringLiteral("assess")))
        qCWarning(lcConfigActions) << "could not save the settings record";
    if (!deps_.platform.storage().saveTable(config_, QString::fromLatin1(kConfigFile))) {
        alert(QStringLiteral("Config Upload"), name, QStringLiteral("Failed:Not Saved On This Device"), true);
        return;
    }
    showBusy();
    const int opening = opening_;
    std::weak_ptr<int> alive = alive_;
    deps_.cloudDeps().fileStore.upload(
        QString::fromLatin1(kConfigFile), plat::Folder::Documents, QString::fromLatin1(kAssessFolder) + configFileName(name),
        [this, alive, opening, name](const cloud::FileStoreEvent& ev) {
            if (alive.expired()) return;
            hideBusy();
            // Once the opening has passed, the upload has still taken place, but its result is
            // neither shown nor logged.
            if (opening != opening_) return;
            if (!ev.isError && ev.status == 200) {
                // createScene gets true where kConfigFile has just been written, here and in
                // loadFile, and false where the change is in config_ alone, as in setBaseline and
                // importAllSettings.
                createScene(true);
                alert(QStringLiteral("Config Upload"), name, QStringLiteral("Successful"), false);
                return;
            }
            logReply(ev, {{"errorInFunction", "saveConfig"}, {"configFile", kConfigFile}});
            alert(QStringLiteral("Config Upload"), name, QStringLiteral("Failed:") + statusText(ev.status), true);
        });
}

// --- Load Assessment ---

void AssessmentConfig::loadAssessment() {
    // The picker's answer is a file name in the assessment folder. It is passed to loadFile
    // unchanged, which checks it before building a path.
    const int opening = opening_;
    selectConfig_->show({.defaultMode = QStringLiteral("assess"), .callback = [this, opening](const SelectConfigAnswer& a) {
                             if (opening != opening_ || a.result != QLatin1String("OK")) return;
                             loadFile(a.file);
                         }});
}

// Moves a stored configuration through the staging file, a check of its entries and kConfigFile to
// the screen. A failure at any step returns before the next one. config_ is not assigned here; the
// record is handed on as kConfigFile.
void AssessmentConfig::loadFile(const QString& file) {
    if (!deps_.cloudDeps) return;
    // The store's own entry name, used as it stands when it is one element of
    // the folder's path; an entry that is not is refused aloud.
    if (!isStoreEntryName(file)) {
        alert(QStringLiteral("Config Download"), QStringLiteral("Failed"), QStringLiteral("Not A Stored Configuration"), true);
        return;
    }
    showBusy();
    const int opening = opening_;
    std::weak_ptr<int> alive = alive_;
    plat::Storage& storage = deps_.platform.storage();
    // A staged copy left by an earlier failure is removed first, so it cannot be taken for the
    // result of this download.
    storage.remove(kStagedConfig);
    deps_.cloudDeps().fileStore.download(
        kStagedConfig, plat::Folder::Documents, QString::fromLatin1(kAssessFolder) + file,
        [this, alive, opening, file](const cloud::FileStoreEvent& ev) {
            if (alive.expired()) return;
            hideBusy();
            plat::Storage& st = deps_.platform.storage();
            // The editor was closed or reopened while the file was on its way: the staged copy is
            // thrown away, and the local configuration stays untouched.
            if (opening != opening_) {
                st.remove(kStagedConfig);
                return;
            }
            if (ev.isError || ev.status != 200) {
                logReply(ev, {{"errorInFunction", "loadConfig"}, {"configFile", kConfigFile}, {"remoteFile", file}});
                alert(QStringLiteral("Config Download"), QStringLiteral("Failed"), statusText(ev.status), true);
                return;
            }
            // The record is held in memory from here on, so the staged file can go at once,
            // whatever the check below finds.
            const auto loaded = st.loadTable(kStagedConfig);
            st.remove(kStagedConfig);
            // An unreadable file is reported through the same list as missing entries: it yields
            // the single entry "a JSON record", which leads to the same refusal.
            const QStringList missing = loaded ? missingConfigEntries(*loaded) : QStringList{QStringLiteral("a JSON record")};
            if (!missing.isEmpty()) {
                // Kept from the editor and the local file: it could not be built.
                alert(QStringLiteral("Config Download"), QStringLiteral("Failed"),
                      QStringLiteral("Not A Configuration, Missing: ") + missing.join(QStringLiteral(", ")), true);
                return;
            }
            // loaded holds a value here, because an empty one put an entry in missing and returned
            // above.
            if (!st.saveTable(*loaded, QString::fromLatin1(kConfigFile))) {
                alert(QStringLiteral("Config Download"), QStringLiteral("Failed"), QStringLiteral("Not Saved On This Device"),
                      true);
                return;
            }
            createScene(true);
            alert(QStringLiteral("Config Download"), QStringLiteral("Successful"), QString(), false);
        });
}

// --- Set Baseline, Import All Settings ---

void AssessmentConfig::setBaseline() {
    // A configuration without a baseline starts the dialog at 0, and a fraction is cut off, so
    // 12.7 is offered as 12.
    const int current = int(config_.value("baseline").toDouble());
    const int opening = opening_;
    baseline_->show({.initialValue = current, .callback = [this, opening, current](const BaselineAnswer& a) {
                         // An OK with the value unchanged is treated like a cancel, so the
                         // assessment is not marked as edited for nothing.
                         if (opening != opening_ || a.result != QLatin1String("OK") || a.value == current) return;
                         config_.insert("baseline", a.value);
                         // The scene is rebuilt first and marked afterwards, so the mark is set on
                         // the scene now shown. importAllSettings keeps the same order.
                         createScene(false);
                         markEdited();
                     }});
}

// Fills config_ from what this device currently uses: breathing, last media, pattern, chart
// options and baseline. Nothing is written to storage or the store; the result has to go through
// Save Assessment for that.
void AssessmentConfig::importAllSettings() {
    plat::Storage& storage = deps_.platform.storage();
    // Without a saved breathing record, the breathing entry already in config_ is kept.
    if (const auto b = storage.loadTable(QString::fromLatin1(pages::breath::kConfigFile))) config_.insert("breathing", *b);
    // The fallback id stands when there is no last media record or when its id is not a string.
    QString media = QString::fromLatin1(pages::media::kFallbackId);
    if (const auto last = storage.loadTable(QString::fromLatin1(pages::media::kLastMediaFile)))
        if (last->value("id").isString()) media = last->value("id").toString();
    // Qt's JSON values are copies: the changed item must be put back into the array and the array
    // back into config_, or the edit is lost. Items with other names pass through as they are.
    QJsonArray items = config_.value("configItems").toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject e = items.at(i).toObject();
        if (e.value("name").toString() != QLatin1String("Interventions")) continue;
        e.insert("interventionName", media);
        items.replace(i, e);
    }
    config_.insert("configItems", items);
    QJsonObject pattern = deps_.patterns.loadCurrentPattern().toJson();
    // Both names become "new", so the imported settings do not carry the name of the assessment
    // they replace. uploadConfig overwrites both with the name the user enters.
    pattern.insert("name", "new");
    config_.insert("pattern", pattern);
    const SettingsData& s = deps_.settings;
    // The two sides use different keys: DotsBars becomes chartBars and showMarkers becomes
    // chartThresholds. Renaming a key on one side means changing its line here.
    config_.insert("chartBars", s.value(QStringLiteral("DotsBars")));
    config_.insert("chartThresholds", s.value(QStringLiteral("showMarkers")));
    config_.insert("chartPheno", s.value(QStringLiteral("pheno")));
    config_.insert("screenShot", s.value(QStringLiteral("autoScreenshot")));
    config_.insert("rewardsFeedback", s.value(QStringLiteral("rewardsFeedback")));
    // The baseline comes from the pattern held in the app's state, not from the pattern loaded a
    // few lines above.
    config_.insert("baseline", deps_.state.currentPattern.baseLine);
    config_.insert("assessmentName", "new");
    createScene(false);
    markEdited();
}

// --- sending ---

void AssessmentConfig::sendTo(const QStringList& users, bool updateUserConfig) {
    // An empty list ends quietly here. This is also where a cancelled user picker in sendUser
    // ends, since it arrives as an empty list.
    if (users.isEmpty()) return;
    AssessConfigDeps cd{.storage = deps_.platform.storage(),
                        .settings = deps_.settings,
                        .versionNo = deps_.state.versionNo,
                        .now = deps_.platform.scheduler().nowLocal()};
    // The namespace has to be spelled out: inside the class the plain name finds the member
    // saveAssessment, which opens the dialog. This one writes the file whose name is handed to the
    // sending list below.
    const SavedAssessment saved = assessments::saveAssessment(cd, config_, guided(), false);
    if (!saved.saved) {
        alert(QStringLiteral("Save Assessment"), config_.value("assessmentName").toString(),
              QStringLiteral("Failed:Not Saved On This Device"), true);
        return;
    }
    // The sending itself is left to this dialog. updateUserConfig is passed through; when it is
    // true, sendUser has already stored the staged user configuration.
    sendList_->show({.titleText = QStringLiteral("Sending To Users"),
                     .subTitleText = QString(),
                     .list = users,
                     .fileName = saved.assessmentFile,
                     .mode = lastMode(),
                     .updateUserConfig = updateUserConfig,
                     .callback = {}});
}

// --- the user list and the groups ---

void AssessmentConfig::withUserList(std::function<void(const QStringList& users)> then) {
    // Calls then only after a successful listing and within the same opening, so the next step
    // needs no error branch. The list may still be empty.
    if (!deps_.cloudDeps) return;
    showBusy();
    const int opening = opening_;
    std::weak_ptr<int> alive = alive_;
    utils::getDropboxUsers(deps_.cloudDeps(), [this, alive, opening, then](const utils::CloudNameList& result) {
        if (alive.expired()) return;
        // A failed listing has ended the busy overlay and shown its alert.
        if (!result.ok) return;
        hideBusy();
        if (opening != opening_) return;
        then(userListFrom(result.names));
    });
}

// Lists the stored groups for the picker and calls then with the sorted file names. A failed
// listing or a changed opening stops the chain here.
void AssessmentConfig::withGroupList(std::function<void(const QStringList& files)> then) {
    if (!deps_.cloudDeps) return;
    showBusy();
    const int opening = opening_;
    std::weak_ptr<int> alive = alive_;
    utils::getDropBoxGroupList(deps_.cloudDeps(), [this, alive, opening, then](const utils::CloudNameList& result) {
        if (alive.expired()) return;
        hideBusy();
        if (opening != opening_) return;
        // Dropbox answers 409 when the path does not exist, which here means that no group was
        // created yet. It goes on to an empty picker, while a status of 500 is shown as a failure.
        if (!result.ok && result.status != 409) {
            alert(QStringLiteral("Select Group"), QStringLiteral("Failed:") + statusText(result.status), QString(), true);
            return;
        }
        // The picker shows and answers a group by the name it was created
        // under; every path is made from that name again, escaped once.
        QStringList files;
        for (const QString& n : result.names) {
            if (!n.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) continue;
            // The ending has just been matched and is five characters long. It matches in any case
            // and is added again in small letters, so the picker's entries end alike.
            const QString stem = n.chopped(5);
            if (!utils::isSafePathName(stem)) {
                qCWarning(lcConfigActions) << "a group file the app cannot have written is left out:" << n;
                continue;
            }
            files << utils::nameFromPath(stem) + QStringLiteral(".json");
        }
        then(sortedIgnoringCase(files));
    });
}

// Runs list, pick, reserved name and existence check in that order, then hands on the group's
// plain name. The callers' later steps escape the name and add .json, so the picker's answer must
// come without either.
void AssessmentConfig::withGroupChoice(std::function<void(const QString& group)> then) {
    const int opening = opening_;
    withGroupList([this, opening, then](const QStringList& files) {
        deps_.dialogs.selectGroupFromList.show({.callback =
                                [this, opening, then](std::optional<ListChoice> choice) {
                                    // A cancelled picker ends in silence, whereas an OK with
                                    // nothing entered gets the message below.
                                    if (opening != opening_ || !choice) return;
                                    if (choice->input.isEmpty()) {
                                        alert(QStringLiteral("Send Assessment To Group"),
                                              QStringLiteral("You Must Select A Group"), QString(), true);
                                        return;
                                    }
                                    const QString group = choice->input;
                                    // Its local copy would replace one of the app's own files.
                                    if (isAppOwnFileName(group)) {
                                        alert(group, QStringLiteral("Is A Reserved Name"), QString(), true);
                                        return;
                                    }
                                    showBusy();
                                    std::weak_ptr<int> alive = alive_;
                                    utils::dropboxGroupExists(deps_.cloudDeps(), group,
                                                              [this, alive, opening, group, then](bool exists) {
                                                                  if (alive.expired()) return;
                                                                  hideBusy();
                                                                  if (opening != opening_) return;
                                                                  if (!exists) {
                                                                      alert(group, QStringLiteral("Doesn't Exist In Dropbox"),
                                                                            QString(), true);
                                                                      return;
                                                                  }
                                                                  then(group);
                                                              });
                                },
                            .titleText = QStringLiteral("Select Group"),
                            .list = files,
                            .prefill = QStringLiteral("Group Name")});
    });
}

// Fetches a group file into Documents and passes its members to then. The step is the name written
// to the error log, and it also selects the alert's title, so the comparison below must match the
// text setGroupToAdmin passes.
void AssessmentConfig::downloadGroup(const QString& group, const QString& step,
                                     std::function<void(const QStringList& members)> then) {
    const utils::CloudDeps cloud = deps_.cloudDeps();
    const QString folder = utils::adminGroupsFolder(cloud);
    // With no groups folder to read from, the chain ends here before the busy indicator starts.
    if (folder.isEmpty()) return;
    // The same escaped name serves for the local copy and the stored file. setGroupToAdmin builds
    // it again in the same way to name the file it sends.
    const QString file = utils::safePathName(group) + QStringLiteral(".json");
    showBusy();
    const int opening = opening_;
    std::weak_ptr<int> alive = alive_;
    cloud.fileStore.download(file, plat::Folder::Documents, folder + QLatin1Char('/') + file,
                             [this, alive, opening, group, file, step, then](const cloud::FileStoreEvent& ev) {
                                 if (alive.expired()) return;
                                 hideBusy();
                                 if (opening != opening_) return;
                                 if (ev.isError || ev.status != 200) {
                                     logReply(ev, {{"errorInFunction", step},
                                                   {"configFile", file},
                                                   {"remoteFile", file},
                                                   {"mode", "admin"}});
                                     alert(step == QLatin1String("setAdminGroup") ? QStringLiteral("Set Group To Admin, Download")
                                                                                  : group,
                                           QStringLiteral("Failed"), statusText(ev.status), true);
                                     return;
                                 }
                                 // The members are read from the reply text, not from the file
                                 // just written. A group file is a JSON array of names, as
                                 // createGroup writes it; text that does not parse gives a null
                                 // document and is refused like an object.
                                 const QJsonDocument doc = QJsonDocument::fromJson(ev.response.toUtf8());
                                 if (!doc.isArray()) {
                                     alert(group, QStringLiteral("Not A Group File"), QString(), true);
                                     return;
                                 }
                                 then(textList(doc.array()));
                             });
}

// --- Send User, Send Group ---

void AssessmentConfig::sendUser() {
    // The steps are: list users, pick some, ask about the user configuration, store it if wanted,
    // send. They are nested callbacks, and the opening is compared again after the two dialogs.
    if (refuseUnsaved()) return;
    const int opening = opening_;
    withUserList([this, opening](const QStringList& users) {
        deps_.dialogs.selectUsersFromList.show(
            {.callback =
                 [this, opening](std::optional<QStringList> picked) {
                     if (opening != opening_) return;
                     // A cancelled picker becomes an empty list, with which sendTo does nothing.
                     const QStringList chosen = picked.value_or(QStringList());
                     // Asked whatever the picker answered.
                     deps_.dialogs.setUserConfig.show({.callback =
                                            [this, opening, chosen](const UserConfigChoice& choice) {
                                                if (opening != opening_) return;
                                                // Cancelling this dialog cancels the configuration
                                                // update, not the sending: the assessment still goes
                                                // to the chosen users, with the flag false.
                                                const bool update = !choice.cancelled && choice.updateUserConfig;
                                                // The file must exist before sendTo is told to
                                                // include it, so a failed write stops the sending as
                                                // a whole.
                                                if (update &&
                                                    !deps_.platform.storage().saveTable(
                                                        choice.userConfigFields(), QString::fromLatin1(kStagedUserConfigFile))) {
                                                    alert(QStringLiteral("User Configuration"),
                                                          QStringLiteral("Failed:Not Saved On This Device"), QString(), true);
                                                    return;
                                                }
                                                sendTo(chosen, update);
                                            },
                                        .titleText = QStringLiteral("User Configuration")});
                 },
             .titleText = pickerTitle(),
             .subTitleText = QStringLiteral("Select Users To Update"),
             .list = users});
    });
}

// Takes the receivers from a stored group instead of the user list, lets some be unticked, and
// sends without a user configuration.
void AssessmentConfig::sendGroup() {
    if (refuseUnsaved()) return;
    const int opening = opening_;
    withGroupChoice([this, opening](const QString& group) {
        downloadGroup(group, QStringLiteral("getDropboxGroupUsers"), [this, opening](const QStringList& members) {
            deps_.dialogs.listWithYesNo.show({.callback =
                                  [this, opening](std::optional<QStringList> kept) {
                                      // Cancel stops here; an OK with everyone unticked goes on as
                                      // an empty list and stops in sendTo.
                                      if (opening != opening_ || !kept) return;
                                      sendTo(*kept, false);
                                  },
                              .titleText = pickerTitle(),
                              .subTitleText = QStringLiteral("Select Users To Update"),
                              .list = sortedIgnoringCase(members)});
        });
    });
}

// --- Create Group, Set Group To Admin ---

void AssessmentConfig::createGroup() {
    // The steps are: list users, pick members, name the group, write the file locally, upload it.
    // Cloud access is tested in withUserList, and the upload below relies on that.
    const int opening = opening_;
    withUserList([this, opening](const QStringList& users) {
        deps_.dialogs.selectUsersFromList.show(
            {.callback =
                 [this, opening](std::optional<QStringList> picked) {
                     // Cancelling and picking nobody are treated alike, so the name dialog does
                     // not open for an empty selection.
                     if (opening != opening_ || !picked || picked->isEmpty()) return;
                     deps_.dialogs.enterGroupNameWithUserList.show(
                         {.callback =
                              [this, opening](std::optional<GroupNameResult> result) {
                                  if (opening != opening_ || !result) return;
                                  const QString group = result->groupName;
                                  // The group is first written to Documents under its own name,
                                  // where a reserved one would replace a file the app uses.
                                  if (isAppOwnFileName(group)) {
                                      alert(QStringLiteral("Group Creation"), QStringLiteral("Failed:Reserved Name"), QString(),
                                            true);
                                      return;
                                  }
                                  const QString file = utils::safePathName(group) + QStringLiteral(".json");
                                  // The list comes from the name dialog's answer rather than from
                                  // the first picker. It is stored as a bare array such as ["ann",
                                  // "bob"], the form downloadGroup accepts.
                                  if (!deps_.platform.storage().saveJson(
                                          QJsonDocument(QJsonArray::fromStringList(result->userList)), file)) {
                                      alert(QStringLiteral("Group Creation"), QStringLiteral("Failed:Not Saved On This Device"),
                                            QString(), true);
                                      return;
                                  }
                                  showBusy();
                                  std::weak_ptr<int> alive = alive_;
                                  deps_.cloudDeps().fileStore.upload(
                                      file, plat::Folder::Documents, QStringLiteral("/globals/groups/") + file,
                                      [this, alive](const cloud::FileStoreEvent& ev) {
                                          // The opening is not compared in this reply, so the
                                          // outcome is reported even after the editor was closed.
                                          // The object must still exist, since the alert goes
                                          // through it.
                                          if (alive.expired()) return;
                                          hideBusy();
                                          if (!ev.isError && ev.status == 200) {
                                              alert(QStringLiteral("Group Created"), QStringLiteral("Successfully"), QString(),
                                                    false);
                                              return;
                                          }
                                          logReply(ev, {{"errorInFunction", "groupUploadCallback"}});
                                          alert(QStringLiteral("Group Creation"), QStringLiteral("Failed:") + statusText(ev.status),
                                                QString(), true);
                                      });
                              },
                          .titleText = QStringLiteral("Enter A Name For The Group"),
                          .subTitleText = QString(),
                          .list = *picked});
                 },
             .titleText = QStringLiteral("Create Group"),
             .subTitleText = QStringLiteral("Select Users To Add To Group"),
             .list = users});
    });
}

// Sends a group's file to chosen level 2 administrators. The group is downloaded for the copy it
// leaves in Documents; the member list is ignored, though a file that is not an array still stops
// the chain.
void AssessmentConfig::setGroupToAdmin() {
    const int opening = opening_;
    withGroupChoice([this, opening](const QString& group) {
        downloadGroup(group, QStringLiteral("setAdminGroup"), [this, opening, group](const QStringList&) {
            fetchAdminLevels(QStringLiteral("Set Group To Admin"), [this, opening, group](const QJsonObject& levels) {
                deps_.dialogs.selectUsersFromList.show({.callback =
                                       [this, opening, group](std::optional<QStringList> picked) {
                                           if (opening != opening_ || !picked || picked->isEmpty()) return;
                                           // The file name is escaped exactly as in downloadGroup,
                                           // so it names the copy just fetched. The mode "groups"
                                           // sets this apart from sendTo, which passes lastMode().
                                           sendList_->show({.titleText = QStringLiteral("Sending Group To Admins"),
                                                            .subTitleText = QString(),
                                                            .list = *picked,
                                                            .fileName = utils::safePathName(group) + QStringLiteral(".json"),
                                                            .mode = QStringLiteral("groups"),
                                                            .updateUserConfig = false,
                                                            .callback = {}});
                                       },
                                   .titleText = QStringLiteral("Send Group To Admins"),
                                   .subTitleText = QStringLiteral("Select Admins To Send Group"),
                                   .list = sortedIgnoringCase(textList(levels.value("level2")))});
            });
        });
    });
}

// --- Set Admins ---

void AssessmentConfig::fetchAdminLevels(const QString& title, std::function<void(const QJsonObject& levels)> then) {
    // Shared by Set Group To Admin and both halves of Set Admins; the title tells the user which
    // one failed. then runs only with a record that has at least one level 1 name.
    if (!deps_.cloudDeps) return;
    showBusy();
    const int opening = opening_;
    std::weak_ptr<int> alive = alive_;
    deps_.platform.storage().remove(kStagedAdminLevels);
    deps_.cloudDeps().fileStore.download(
        kStagedAdminLevels, plat::Folder::Documents, QStringLiteral("/globals/adminLevels.json"),
        [this, alive, opening, title, then](const cloud::FileStoreEvent& ev) {
            if (alive.expired()) return;
            hideBusy();
            // Deleted whatever the outcome, and before the opening is compared, so no copy of the
            // administrator lists stays behind.
            deps_.platform.storage().remove(kStagedAdminLevels);
            if (opening != opening_) return;
            // A store without the file (409) has no lists yet: the built-in
            // ones are the starting point, and the first save creates it.
            const bool none = ev.status == 409;
            QJsonObject levels;
            if (none) {
                const AdminUsers& builtIn = deps_.state.defaultAdminUsers;
                levels = {{"level1", QJsonArray::fromStringList(builtIn.level1)},
                          {"level2", QJsonArray::fromStringList(builtIn.level2)}};
            }
            const QJsonDocument doc = QJsonDocument::fromJson(ev.response.toUtf8());
            // A 200 whose text is not a JSON object is not a usable reply, and it is handled below
            // as a failure along with other statuses.
            const bool read = !ev.isError && ev.status == 200 && doc.isObject();
            if (read) levels = doc.object();
            // Without the current list, level 1 would be written from a guess.
            if ((!read && !none) || textList(levels.value("level1")).isEmpty()) {
                // Logged for replies that could not be used. A record that was read but has no
                // level 1 names, such as {"level2": ["ann"]}, is refused with its own message and
                // no log entry.
                if (!read && !none) logReply(ev, {{"errorInFunction", "getAdminLevels"}});
                alert(title,
                      read   ? QStringLiteral("Failed:No Level1 Administrators In The Store")
                      : none ? QStringLiteral("Failed:No Level1 Administrators Built In")
                             : QStringLiteral("Failed:") + statusText(ev.status),
                      QString(), true);
                return;
            }
            then(levels);
        });
}

// Offers the level 2 list alone for editing; level 1 is not shown or changed. The dialog's answer
// is the whole new list, not a set of changes.
void AssessmentConfig::setAdmins() {
    const int opening = opening_;
    fetchAdminLevels(QStringLiteral("Change Admins"), [this, opening](const QJsonObject& levels) {
        deps_.dialogs.manageAdmins.show({.callback =
                           [this, opening](std::optional<QStringList> admins) {
                               if (opening != opening_ || !admins) return;
                               // An empty answer is passed on too: unticking everyone is a valid
                               // edit, while a cancelled dialog has returned above.
                               uploadAdminLevels(*admins);
                           },
                       .titleText = QStringLiteral("Manage Level2 Admins"),
                       .subTitleText = QStringLiteral("Untick to remove or [add]"),
                       .list = sortedIgnoringCase(textList(levels.value("level2")))});
    });
}

// Combines the chosen level 2 names with a freshly read record and uploads the result. A failed
// second fetch has shown its alert in fetchAdminLevels, and nothing is uploaded.
void AssessmentConfig::uploadAdminLevels(const QStringList& level2) {
    // Fetched again: another administrator may have changed it meanwhile.
    const int opening = opening_;
    fetchAdminLevels(QStringLiteral("Change Admins"), [this, opening, level2](const QJsonObject& current) {
        // Starting from the fetched record keeps its other entries. If level1 grew from ["ann"] to
        // ["ann", "bob"] while the dialog was open, both names are written back; level2 becomes
        // the chosen list.
        QJsonObject record = current;
        record.insert("level2", QJsonArray::fromStringList(level2));
        // The upload sends this local file, so a failed write has to end the change here, or an
        // older list could reach the store.
        if (!deps_.platform.storage().saveTable(record, kAdminLevelsFile)) {
            alert(QStringLiteral("Change Admins"), QStringLiteral("Failed:Not Saved On This Device"), QString(), true);
            return;
        }
        showBusy();
        std::weak_ptr<int> alive = alive_;
        deps_.cloudDeps().fileStore.upload(kAdminLevelsFile, plat::Folder::Documents, QStringLiteral("/globals/adminLevels.json"),
                                           [this, alive, opening](const cloud::FileStoreEvent& ev) {
                                               // As with a new group, the result is reported
                                               // without comparing the opening, because the change
                                               // applies to the store whether or not the editor is
                                               // still shown.
                                               if (alive.expired()) return;
                                               hideBusy();
                                               if (!ev.isError && ev.status == 200) {
                                                   alert(QStringLiteral("Change Admins"), QStringLiteral("Successful"),
                                                         QString(), false);
                                                   return;
                                               }
                                               logReply(ev, {{"errorInFunction", "setAdmins"}});
                                               alert(QStringLiteral("Change Admins"),
                                                     QStringLiteral("Failed:") + statusText(ev.status), QString(), true);
                                           });
    });
}

} // namespace assessments
