// The interventions catalogue: loading, the media folder, the selection and
// the synchronisation with the cloud file store.
#include "pages/meditation_lib.h"

#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/platform.h"

#include <QJsonDocument>
#include <QtDebug>
#include <algorithm>

namespace pages {

namespace media {

// Each name here is looked up by copyResourceMedia() as a bundled resource with ".txt" added, and
// copied into the media folder without that ending. A name added here without such a resource is
// skipped there.
const QStringList& resourceMedia() {
    static const QStringList names = {QStringLiteral("Orvell_Meditation10min.mp3"), QStringLiteral("havening_1.mp3"),
                                      QStringLiteral("DeltaBinauralBeats.mp3"), QStringLiteral("breathing_intro.avi")};
    return names;
}

// Maps a catalogue file name to the name used on disk. An empty result means the item has no
// usable local file: the name is missing, or it starts with a dot, as hidden files do. Callers
// test for empty before they build a path.
QString localFileName(const QString& file) {
    if (file.isEmpty() || file.startsWith(QLatin1Char('.'))) return {};
    return utils::safePathName(file);
}

// Main groups with their subgroups. A vector of pairs keeps the written order, which a sorted map
// would lose.
const std::vector<std::pair<QString, QStringList>>& groupTree() {
    static const std::vector<std::pair<QString, QStringList>> tree = {
        {QStringLiteral("EDUCATION"),
         {QStringLiteral("Solvane"), QStringLiteral("Breathing"), QStringLiteral("Flow"), QStringLiteral("NeuroFeedback")}},
        {QStringLiteral("WELLNESS"),
         {QStringLiteral("EFT (Tapping)"), QStringLiteral("Havening"), QStringLiteral("Meditation"),
          QStringLiteral("Exercises"), QStringLiteral("Chakras"), QStringLiteral("Binaural Beats")}},
        {QStringLiteral("MUSIC"), {QStringLiteral("Music")}},
        {QStringLiteral("WORKPLACE"), {QStringLiteral("Business")}},
    };
    return tree;
}

// The last resort of load(), for when neither the stored nor the bundled catalogue can be used.
// Its file is one of resourceMedia(), so the entry does not depend on a download if that resource
// is bundled.
QJsonObject builtInItem() {
    return {{"id", "wel_haven_2"},          {"mainGroup", "WELLNESS"},   {"subGroup", "Havening"},
            {"name", "Neuro\nHavening"},     {"description", "Guided Audio"}, {"author", "Solvane"},
            {"file", "havening_1.mp3"},      {"kind", "audio"},           {"show", true}};
}

// Returns raw catalogue names, because the cloud path is built from them, but compares the cleaned
// names with the disk. If the catalogue lists a.mp3 twice and b.mp3 once, and b.mp3 is already
// local, the queue is just a.mp3. Remote items are left out, as they need no local file.
QStringList filesToDownload(const QJsonArray& catalogue, const QStringList& localNames) {
    QStringList queue;
    for (const QJsonValue& v : catalogue) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("source")).toString() == QLatin1String("remote")) continue;
        const QString file = item.value(QStringLiteral("file")).toString();
        const QString local = localFileName(file);
        if (local.isEmpty() || localNames.contains(local) || queue.contains(file)) continue;
        queue << file;
    }
    return queue;
}

} // namespace media

namespace {

QString folderPath(const QString& name) { return QString::fromLatin1(media::kFolder) + QLatin1Char('/') + name; }

} // namespace

// scope_ is built from deps_, not from the parameter, which has been moved from by then. Members
// are initialised in the order of their declaration, so deps_ has to stay declared before scope_.
// Nothing is loaded here; that waits until loadInterventionsMedia is called.
MeditationLib::MeditationLib(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    AppState& st = deps_.state;
    hooks_.push_back(st.loadInterventionsMedia.install([this] { load(); }));
    hooks_.push_back(st.interventionsPage.build.install([this](plat::Group& page) { build(page); }));
    hooks_.push_back(st.interventionsPage.show.install([this] { onShow(); }));
    hooks_.push_back(st.interventionsPage.hide.install([this] { onHide(); }));
    hooks_.push_back(st.interventions.audioButtonSequence.install([this] { return audioButtonSequence(); }));
    hooks_.push_back(st.interventions.audioButtonClickEnded.install([this] { audioButtonClickEnded(); }));
    hooks_.push_back(st.interventions.stopAudio.install([this] { stopAudio(); }));
    hooks_.push_back(st.interventions.stopVideoPlaying.install([this] { stopVideoPlaying(); }));
    hooks_.push_back(st.interventions.setVideoVisibility.install([this](bool v) { setVideoVisibility(v); }));
    hooks_.push_back(st.interventions.countLoggedSecond.install([this] { return countLoggedSecond(); }));
    hooks_.push_back(st.interventions.getSelectedMediaName.install([this] { return getSelectedMediaName(); }));
}

MeditationLib::~MeditationLib() {
    if (meditation_audio_channel) deps_.platform.audio().stop(meditation_audio_channel);
}

// --- loading ---

void MeditationLib::load() {
    plat::Storage& storage = deps_.platform.storage();
    const QString file = QString::fromLatin1(media::kCatalogueFile);
    // An unreadable stored catalogue is kept aside, never overwritten.
    const plat::Storage::Rewrite stored = storage.readForRewrite(file, plat::Storage::JsonShape::List);
    if (stored.readable) {
        catalogue_ = stored.doc->array();
    } else {
        // Without a readable stored catalogue the bundled one is used. Missing text and broken
        // JSON both end as a document that is not an array, which selects the single built-in
        // item, so the catalogue is not left empty by a bad resource.
        const auto text = storage.readText(QString::fromLatin1(media::kResourceCatalogue), plat::Folder::Resource);
        const QJsonDocument res = text ? QJsonDocument::fromJson(text->toUtf8()) : QJsonDocument();
        catalogue_ = res.isArray() ? res.array() : QJsonArray{media::builtInItem()};
        if (stored.writable) saveCatalogue();
    }
    // The order matters: the folder has to exist before files are copied into it, and the copies
    // have to be there before fillDurations() looks for local files to measure.
    storage.makeFolder(QString::fromLatin1(media::kFolder));
    copyResourceMedia();
    fillDurations();

    // The remembered selection is restored last because setCurrentMedia() searches catalogue_,
    // which must be filled by now.
    const QString last = QString::fromLatin1(media::kLastMediaFile);
    if (auto rec = storage.loadTable(last)) {
        lastSelection_ = *rec;
        const QString id = rec->value(QStringLiteral("id")).toString();
        const QString name = rec->value(QStringLiteral("name")).toString();
        // A record without an id cannot be looked up and is deleted. One named "Private" or "Demo"
        // stays in lastSelection_ but is not made the current medium.
        if (id.isEmpty()) storage.remove(last);
        else if (name != QLatin1String("Private") && name != QLatin1String("Demo")) setCurrentMedia(id);
    }
}

void MeditationLib::saveCatalogue() {
    deps_.platform.storage().saveJson(QJsonDocument(catalogue_), QString::fromLatin1(media::kCatalogueFile));
}

void MeditationLib::copyResourceMedia() {
    plat::Storage& storage = deps_.platform.storage();
    for (const QString& name : media::resourceMedia()) {
        const QString res = folderPath(name) + QStringLiteral(".txt");
        if (!storage.exists(res, plat::Folder::Resource)) continue;
        // Ownership is recorded only after a successful copy. It is what later allows the
        // synchronisation to delete the file once the catalogue drops it.
        if (storage.copyFile(res, plat::Folder::Resource, folderPath(name))) setOwned(name, true);
    }
}

// A missing record gives an empty list, and then the synchronisation deletes nothing, since it
// removes only files listed here.
QStringList MeditationLib::ownedFiles() const {
    const auto rec = deps_.platform.storage().loadTable(QString::fromLatin1(media::kOwnedFile));
    QStringList names;
    if (rec)
        for (const QJsonValue& v : rec->value(QStringLiteral("files")).toArray()) names << v.toString();
    return names;
}

void MeditationLib::setOwned(const QString& name, bool owned) {
    QStringList names = ownedFiles();
    // Already in the wanted state: listed and to be owned, or unlisted and to be disowned.
    // Returning here avoids a duplicate entry and a needless write.
    if (names.contains(name) == owned) return;
    if (owned) names << name;
    else names.removeAll(name);
    deps_.platform.storage().rewriteTable({{QStringLiteral("files"), QJsonArray::fromStringList(names)}},
                                       QString::fromLatin1(media::kOwnedFile));
}

QString MeditationLib::localPath(const QJsonObject& item) const {
    const QString name = media::localFileName(item.value(QStringLiteral("file")).toString());
    return name.isEmpty() ? QString() : folderPath(name);
}

bool MeditationLib::hasLocalFile(const QJsonObject& item) const {
    const QString path = localPath(item);
    const plat::Storage& storage = deps_.platform.storage();
    // A folder that happens to carry the file's name does not count as the medium.
    return !path.isEmpty() && storage.exists(path) && !storage.isFolder(path);
}

// Adds the missing "duration" values in whole milliseconds, so 1234.6 is stored as 1235. Items
// that already have the key are not opened again, and the catalogue is saved once at the end, not
// once per item.
void MeditationLib::fillDurations() {
    bool changed = false;
    for (int i = 0; i < catalogue_.size(); ++i) {
        QJsonObject item = catalogue_.at(i).toObject();
        if (item.contains(QStringLiteral("duration"))) continue;
        double ms = 0;
        if (hasLocalFile(item)) {
            const plat::SoundHandle s = deps_.platform.audio().loadStream(deps_.platform.storage().path(localPath(item)));
            if (s) ms = s->durationMs();
        }
        item[QStringLiteral("duration")] = qRound64(ms);
        // item is a copy of the array element, so the new value reaches the catalogue only through
        // this assignment.
        catalogue_[i] = item;
        changed = true;
    }
    if (changed) saveCatalogue();
}

// --- lookups and the selection ---

QJsonObject MeditationLib::itemById(const QString& id) const {
    for (const QJsonValue& v : catalogue_)
        if (v.toObject().value(QStringLiteral("id")).toString() == id) return v.toObject();
    return {};
}

// Sets the selection in memory and on disk together, so that the next load() finds the same item
// again.
void MeditationLib::selectItem(const QJsonObject& item) {
    selectedMedia_ = item;
    lastSelection_ = item;
    deps_.platform.storage().rewriteTable(item, QString::fromLatin1(media::kLastMediaFile));
}

// An id the catalogue no longer has falls back to kFallbackId. If that is missing too, the old
// selection stays in place.
void MeditationLib::setCurrentMedia(const QString& id) {
    QJsonObject item = itemById(id);
    if (item.isEmpty()) item = itemById(QString::fromLatin1(media::kFallbackId));   // tried once
    if (!item.isEmpty()) selectItem(item);
}

bool MeditationLib::setVideoFileByName(const QString& name) {
    for (const QJsonValue& v : catalogue_) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("kind")).toString() != QLatin1String("video")) continue;
        if (item.value(QStringLiteral("name")).toString() != name) continue;
        // The first video of that name decides. Without its local file the call fails and leaves
        // the selection unchanged; later items of the same name are not tried.
        if (!hasLocalFile(item)) return false;
        selectItem(item);
        return true;
    }
    return false;
}

QString MeditationLib::getSelectedMediaName() const { return selectedMedia_.value(QStringLiteral("name")).toString(); }
QString MeditationLib::getSelectedMediaId() const { return selectedMedia_.value(QStringLiteral("id")).toString(); }

QString MeditationLib::getMediaTextName(const QString& file) const {
    for (const QJsonValue& v : catalogue_)
        if (v.toObject().value(QStringLiteral("file")).toString() == file) return v.toObject().value(QStringLiteral("name")).toString();
    return {};
}

QString MeditationLib::getMediaFileName(const QString& name) const {
    for (const QJsonValue& v : catalogue_)
        if (v.toObject().value(QStringLiteral("name")).toString() == name) return v.toObject().value(QStringLiteral("file")).toString();
    return {};
}

bool MeditationLib::mediaNameExists(const QString& name) const {
    return std::any_of(catalogue_.begin(), catalogue_.end(), [&](const QJsonValue& v) {
        return v.toObject().value(QStringLiteral("name")).toString() == name;
    });
}

// --- downloads ---

void MeditationLib::downloadMediaFile(const QString& file, std::function<void(bool ok)> done) {
    // The cleaned name is used for the destination on disk, the raw name for the cloud path. The
    // two can differ, so they must not be swapped.
    const QString local = media::localFileName(file);
    if (local.isEmpty()) {
        if (done) scope_.later([done] { done(false); });
        return;
    }
    ActivityIndicatorOptions o;
    o.message = QStringLiteral("Downloading ") + getMediaTextName(file);
    deps_.busy.start(o);
    // A QPointer turns null when its object is destroyed. lifeline_ goes with this object, so a
    // reply that arrives afterwards sees null and returns before it touches a member. The test has
    // to come first in each callback.
    QPointer<QObject> alive = &lifeline_;
    deps_.dropbox.download(
        folderPath(local), plat::Folder::Documents, QString::fromLatin1(media::kCloudMediaFolder) + file,
        [this, alive, local, done](const cloud::FileStoreEvent& ev) {
            if (!alive) return;
            deps_.busy.stop();
            const bool ok = !ev.isError && ev.status == 200;
            if (ok) setOwned(local, true);
            if (done) done(ok);
        },
        [this, alive, name = getMediaTextName(file)](qint64 received, qint64 total) {
            // An unknown total is skipped, which also avoids a division by zero. The percentage is
            // cut to a whole number: 512 of 2048 bytes gives 25, 999 of 1000 gives 99. The text
            // changes only when that number does.
            if (!alive || total <= 0 || received * 100 / total == lastPercent_) return;
            lastPercent_ = int(received * 100 / total);   // one line a per cent, not one a packet
            deps_.busy.updateMessage(QStringLiteral("Downloading %1 %2 %").arg(name).arg(lastPercent_));
        });
}

// Takes an id or, if no id matches, a display name. Remote items and files already on disk are
// answered with true at once, an unknown reference with false; anything else is downloaded first.
// After a failure the user decides whether to try again, and done is held back until then.
void MeditationLib::makeSureMediaIsAvailable(const QString& ref, std::function<void(bool available)> done) {
    QJsonObject item = itemById(ref);
    if (item.isEmpty())
        for (const QJsonValue& v : catalogue_)
            if (v.toObject().value(QStringLiteral("name")).toString() == ref) {
                item = v.toObject();
                break;
            }
    auto answer = [this, done](bool ok) {
        if (done) scope_.later([done, ok] { done(ok); });
    };
    if (item.isEmpty()) return answer(false);
    if (item.value(QStringLiteral("source")).toString() == QLatin1String("remote") || hasLocalFile(item))
        return answer(true);
    const QString file = item.value(QStringLiteral("file")).toString();
    QPointer<QObject> alive = &lifeline_;
    downloadMediaFile(file, [this, alive, ref, done](bool ok) {
        if (!alive) return;
        if (ok) {
            if (done) done(true);
            return;
        }
        tavrik::AlertOptions a;
        a.title = QStringLiteral("Interventions");
        a.message1 = QStringLiteral("1 Media File(s) failed to download!");
        a.message2 = QStringLiteral("Retry Now?");
        a.button1 = QStringLiteral("Yes");
        a.button2 = QStringLiteral("No");
        a.warning = true;
        a.onComplete = [this, alive, ref, done](const tavrik::ButtonRelease& r) {
            if (!alive) return;
            // Starts over with the lookup, so a file that has arrived in the meantime is found
            // without another download. Any other release than the first button counts as a no.
            if (r.id == 1) makeSureMediaIsAvailable(ref, done);
            else if (done) done(false);
        };
        deps_.toolkit.showAlert(a);
    });
}

// --- the synchronisation ---

void MeditationLib::openPage() { downloadMedia(true); }

void MeditationLib::updateMediaSet(SyncDone done) { downloadMedia(false, std::move(done)); }

void MeditationLib::downloadMedia(bool redraw, SyncDone done) {
    // The callback is queued before the test for a running synchronisation. A caller that comes in
    // the middle of one is therefore told the result of that run.
    if (done) syncCallbacks_.push_back(std::move(done));
    // One synchronisation at a time: a second asks only for its redraw.
    syncRedraw_ = syncRedraw_ || redraw;
    if (syncing_) return;
    syncing_ = true;
    syncStep(syncRedraw_);
}

void MeditationLib::syncStep(bool redraw) {
    QPointer<QObject> alive = &lifeline_;
    // Each round gets its own number, and finishSync() raises it again. A reply whose number no
    // longer matches belongs to a round that is over and is dropped.
    const int round = ++generation_;
    deps_.dropbox.download(
        QString::fromLatin1(media::kNewCatalogueFile), plat::Folder::Documents, QString::fromLatin1(media::kCloudCatalogue),
        [this, alive, redraw, round](const cloud::FileStoreEvent& ev) {
            if (!alive || round != generation_) return;
            const QJsonDocument doc = QJsonDocument::fromJson(ev.response.toUtf8());
            // Nothing has been changed up to here, so an error, another status or a reply that is
            // not a JSON array leaves the current catalogue and the media files as they were.
            if (ev.isError || ev.status != 200 || !doc.isArray()) {
                finishSync(false, QStringLiteral("catalogue not available"), false);
                return;
            }
            catalogue_ = doc.array();
            saveCatalogue();
            plat::Storage& storage = deps_.platform.storage();
            QStringList local;
            for (const QString& n : storage.list(QString::fromLatin1(media::kFolder)))
                if (!n.startsWith(QLatin1Char('.'))) local << n;
            const QStringList queue = media::filesToDownload(catalogue_, local);
            // Delete only files this app put here that no item names any more.
            QStringList named;
            // The names are cleaned the same way as for saving; raw names might not match those in
            // the folder, and a file still in use would then look unnamed.
            for (const QJsonValue& v : catalogue_) named << media::localFileName(v.toObject().value(QStringLiteral("file")).toString());
            const QStringList owned = ownedFiles();
            for (const QString& n : local) {
                // For example, with a.mp3 owned and the new catalogue naming only b.mp3, a.mp3 is
                // deleted. A c.mp3 that is not in the ownership record stays, and so does a
                // folder.
                if (named.contains(n) || !owned.contains(n) || storage.isFolder(folderPath(n))) continue;
                storage.remove(folderPath(n));
                setOwned(n, false);
            }
            if (queue.isEmpty()) {
                finishSync(redraw, std::nullopt, true);
                return;
            }
            tavrik::AlertOptions a;
            a.title = QStringLiteral("Interventions");
            a.message1 = QStringLiteral("New Media Is Available");
            a.message2 = QStringLiteral("Download Now?");
            a.button1 = QStringLiteral("Yes");
            a.button2 = QStringLiteral("No");
            a.onComplete = [this, alive, redraw, queue](const tavrik::ButtonRelease& r) {
                if (!alive) return;
                if (r.id == 1) startDownloads(redraw, queue);
                else finishSync(false, QStringLiteral("download declined"), false);
            };
            deps_.toolkit.showAlert(a);
        });
}

// Sets the two counters that onDownloadReply() works with, then requests the files one by one with
// a gap between them.
void MeditationLib::startDownloads(bool redraw, const QStringList& queue) {
    deps_.busy.stop();
    ActivityIndicatorOptions o;
    o.message = QStringLiteral("Downloading Interventions Media");
    o.showCount = true;
    o.startCount = int(queue.size());
    o.withTimer = false;
    // The splash background is shown only when some caller waits for the result through a
    // callback.
    o.showSplashBackground = !syncCallbacks_.empty();
    deps_.busy.start(o);
    remaining_ = int(queue.size());
    failed_ = 0;
    const int round = generation_;
    QPointer<QObject> alive = &lifeline_;
    for (int i = 0; i < queue.size(); ++i) {
        const QString file = queue[i];
        // The starts are staggered: three files begin after one, two and three times the spacing.
        // The downloads may still overlap, and replies can come in any order.
        scope_.performWithDelay(kDownloadSpacingMs * (i + 1), [this, alive, file, redraw, round] {
            const QString local = media::localFileName(file);
            deps_.dropbox.download(
                folderPath(local), plat::Folder::Documents, QString::fromLatin1(media::kCloudMediaFolder) + file,
                [this, alive, local, redraw, round](const cloud::FileStoreEvent& ev) {
                    if (!alive || round != generation_ || !syncing_) return;
                    const bool ok = !ev.isError && ev.status == 200;
                    if (ok) setOwned(local, true);
                    onDownloadReply(redraw, ok);
                },
                [this, alive](qint64 received, qint64 total) {
                    if (!alive || total <= 0 || received * 100 / total == lastPercent_) return;
                    lastPercent_ = int(received * 100 / total);   // one line a per cent, not one a packet
                    deps_.busy.updateMessage(QStringLiteral("Downloading Interventions Media\n%1 %").arg(lastPercent_));
                });
        });
    }
}

// remaining_ counts the files not yet fetched and drops only on success; failed_ counts the
// failures. The two are equal exactly when every file has been answered. With three files and
// replies fail, ok, ok, the pairs are 3/1, 2/1 and 1/1, and the last one brings up the question
// about a retry.
void MeditationLib::onDownloadReply(bool redraw, bool ok) {
    if (ok) {
        --remaining_;
        deps_.busy.updateText(remaining_);
        if (remaining_ == 0) {
            finishSync(redraw, std::nullopt, true);
            return;
        }
    } else {
        ++failed_;
    }
    if (remaining_ > 0 && remaining_ == failed_) {
        tavrik::AlertOptions a;
        a.title = QStringLiteral("Interventions");
        a.message1 = QString::number(failed_) + QStringLiteral(" Media File(s) failed to download!");
        a.message2 = QStringLiteral("Retry Now?");
        a.button1 = QStringLiteral("Yes");
        a.button2 = QStringLiteral("No");
        a.warning = true;
        QPointer<QObject> alive = &lifeline_;
        a.onComplete = [this, alive, redraw](const tavrik::ButtonRelease& r) {
            if (!alive) return;
            if (r.id == 1) {
                deps_.busy.stop();
                // A retry is a whole new round that fetches the catalogue again. Files that did
                // arrive are in the folder by now, so only those still missing are queued.
                syncStep(redraw);
            } else {
                finishSync(redraw, std::nullopt, true);
            }
        };
        deps_.toolkit.showAlert(a);
    }
}

// The common end of a synchronisation. An empty failure is passed on to the callbacks as success;
// redrawAndFill is false where the run ended before any media step, and then the list, the
// indicator and the durations are left alone.
void MeditationLib::finishSync(bool redraw, const std::optional<QString>& failure, bool redrawAndFill) {
    syncing_ = false;
    syncRedraw_ = false;
    ++generation_;
    if (redrawAndFill) {
        if (redraw) drawRadioGroup();
        deps_.busy.stop();
        // The catalogue from the cloud has replaced the stored one, so entries that came without a
        // duration are measured now that their files may be there.
        fillDurations();
    }
    std::vector<SyncDone> callbacks;
    // The list is swapped out and syncing_ is already cleared before the first call. A callback
    // may therefore start a new synchronisation: its own callback goes into the emptied member
    // list and does not disturb this loop.
    callbacks.swap(syncCallbacks_);
    for (const SyncDone& cb : callbacks) cb(failure);
}

} // namespace pages
