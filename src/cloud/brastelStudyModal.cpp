/*
 * Keeps one study record as a JSON table in data_: a list of sessions, each holding sprints, each
 * holding its samples. New samples gather in sessionData_ and enter the record when saveToLocal
 * stores them under currentPowerHour, counted from 1, and currentSprint, counted from 0, so the
 * position must be set before recording. getApiPayload builds the upload copy and notes how many
 * samples each sprint carried; updateUploadedSprints later checks those counts before marking
 * sprints as synced. A requested restart stays pending, with the old data in place, until the
 * first store or finish commits it.
 */
#include "cloud/brastelStudyModal.h"

#include "platform/background_saver.h"
#include "platform/scheduler.h"
#include "platform/storage.h"

#include <QDateTime>
#include <QRandomGenerator>


namespace cloud {

namespace {

// The keys read from a sample's brainTrainData. Their order is also the column order of the rows
// from getNineFreqBandDataByRow, so reordering them changes what those callers receive.
const char* const kBands[] = {"delta", "theta", "lowAlpha", "highAlpha", "smr", "lowBeta", "beta", "highBeta", "gamma"};

// Draws eight characters from an alphabet of 62. bounded(n) excludes n itself, so the index stays
// inside the string.
QString randomId(QRandomGenerator& random) {
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString id;
    for (int i = 0; i < 8; ++i) id += alphabet[int(random.bounded(alphabet.size()))];
    return id;
}

// The key of carried_, for example "Day 3/sprint_1". getApiPayload and updateUploadedSprints must
// build it from the same two fields, or the counts are not found.
QString key(const QString& session, const QString& sprint) { return session + QLatin1Char('/') + sprint; }

// Band values may be stored as text or as numbers. A missing value or unreadable text gives 0.
double number(const QJsonValue& v) { return v.isString() ? v.toString().toDouble() : v.toDouble(); }

} // namespace

// A stored record that loads with content is taken over and the position worked out from it. An
// absent, empty or unreadable one leads to a fresh record.
brastelStudyModal::brastelStudyModal(Deps deps)
    : deps_(std::move(deps)), saver_(std::make_unique<plat::BackgroundSaver>(deps_.storage)) {
    const QString file = QString::fromLatin1(kFile);
    const auto record = deps_.storage.loadTable(file);
    if (record && !record->isEmpty()) {
        data_ = *record;
        updateCurrentSessionNumber();
    } else {
        // A record the app cannot read is kept beside the fresh one, never lost.
        if (!record && deps_.storage.exists(file)) deps_.storage.keepAside(file);
        // Set before the fresh record is built, because getPausedSessionInfo copies both values
        // into it.
        currentPowerHour = 1;
        currentSprint = 0;
        SetFreshBrastelStudySessionData();
    }
}

QString brastelStudyModal::nowLocal(const char* format) const {
    return deps_.scheduler.nowLocal().toString(QString::fromLatin1(format));
}

// Whole seconds only: the milliseconds are fixed text, so two calls within one second give the
// same stamp.
QString brastelStudyModal::nowUtc() const {
    return deps_.scheduler.nowUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral(".000Z");
}

// Defined in this file because unique_ptr needs the complete BackgroundSaver type to destroy it.
brastelStudyModal::~brastelStudyModal() = default;   // the saver flushes as it ends

// A failed write is logged by the storage; the next write tries again whole.
void brastelStudyModal::flush() { saver_->flush(); }

// Hands over the whole record each time, so a caller finishes its changes to data_ first.
void brastelStudyModal::write() { saver_->saveTable(data_, QString::fromLatin1(kFile)); }

// Replaces the whole record under a new sessionId, made of eight random characters, an underscore
// and the local time. The position is not reset here; the caller sets it beforehand.
void brastelStudyModal::SetFreshBrastelStudySessionData() {
    data_ = QJsonObject{
        {"sessionId", randomId(deps_.random) + QLatin1Char('_') + nowLocal("yyMMdd_HHmmss")},
        {"activity", QString::fromLatin1(kActivity)},
        {"date", nowLocal("yyyy-MM-dd")},
        {"time", nowLocal("HH:mm:ss")},
        {"duration", "00:00:00"},
        {"appName", "Solvane"},
        {"platform", deps_.platformName},
        {"challengeName", "16Day"},
        {"isSessionPaused", false},
        {"pausedSesionInfo", getPausedSessionInfo()},
        {"powerHours", QJsonArray()},
        {"note", ""},
    };
    // Both belong to the replaced record. Names such as "Day 1" come back in the new one, so old
    // sample counts left in carried_ would be compared with new sprints.
    pendingRestart_.reset();
    carried_.clear();
    write();
}

// Returns a copy. Changes to it reach the record only when the list is inserted into data_ again,
// as setSessionAt does.
QJsonArray brastelStudyModal::getPowerHoursData() const { return data_.value(QStringLiteral("powerHours")).toArray(); }

// n counts from 1, so session 1 is index 0. Out of range gives an empty object, which callers
// recognise by its missing "name".
QJsonObject brastelStudyModal::sessionAt(const QJsonArray& list, int n) {
    return n >= 1 && n <= list.size() ? list.at(n - 1).toObject() : QJsonObject();
}

// Replaces session n when it exists and otherwise appends: with two sessions stored, n = 3 adds
// the third. Changes memory only; the caller decides when to write.
void brastelStudyModal::setSessionAt(int n, const QJsonObject& session) {
    QJsonArray list = getPowerHoursData();
    if (n >= 1 && n <= list.size()) list.replace(n - 1, session);
    else list.append(session);
    data_.insert(QStringLiteral("powerHours"), list);
}

// Reports the first unfinished sprint as the paused one. Its sample count serves as the seconds
// done, one sample standing for one second. With sprint 0 finished and sprint 1 holding 42
// samples, the result is pausedSprint 1 at 42 seconds. session counts from 1, pausedSprint from 0;
// an unknown or finished session reports no pause.
brastelStudyModal::Status brastelStudyModal::getPowerHourStatus(int session) const {
    const QJsonArray list = getPowerHoursData();
    if (session < 1 || session > list.size()) return {};
    const QJsonObject s = list.at(session - 1).toObject();
    Status st;
    st.isFinished = s.value(QStringLiteral("isFinished")).toBool();
    if (st.isFinished) return st;
    const QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
    for (int i = 0; i < sprints.size(); ++i) {
        const QJsonObject sp = sprints.at(i).toObject();
        if (sp.value(QStringLiteral("isFinished")).toBool()) continue;
        st.isSprintPaused = true;
        st.pausedSprint = i;
        st.pausedSprintTimeInSec = int(sp.value(QStringLiteral("sessionData")).toArray().size());
        break;
    }
    return st;
}

// The result counts from 0, unlike currentPowerHour, so add 1 before using it as a session number.
std::optional<int> brastelStudyModal::getPowerHourIndexByName(const QString& name) const {
    const QJsonArray list = getPowerHoursData();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).toObject().value(QStringLiteral("name")).toString() == name) return i;
    return std::nullopt;
}

// With a timeLine, each entry's time is the last second of its activity, so entries must be in
// ascending order: with times 60 and 120, second 60 belongs to the first and 61 to the second.
// Past the last entry the result is empty.
QString brastelStudyModal::getProgramActivity(int second) const {
    if (!timeLine.isEmpty()) {
        for (const QJsonValue& v : timeLine) {
            const QJsonObject e = v.toObject();
            if (e.value(QStringLiteral("time")).toDouble(0) >= second) return e.value(QStringLiteral("activity")).toString();
        }
        return {};
    }
    static const char* const phases[] = {"settle", "stimulate", "relax", "intuit", "aware"};
    // Five phases of 60 seconds: 125 / 60 is 2, "relax", and second 60 already belongs to
    // "stimulate". The bound keeps the index below 5, so second 300 gives an empty text.
    if (second < 0 || second >= 60 * 5) return {};
    return QString::fromLatin1(phases[second / 60]);
}

QJsonObject brastelStudyModal::getPausedSessionInfo() const {
    return {{"lastPowerHour", currentPowerHour},
            {"lastSprint", currentSprint},
            {"lastProgramActivity", currentProgramActivity},
            {"videoStoppedAt", "0"}};
}

// The label takes the zero-based currentSprint, so a session's first sprint is "sprint_0". Uploads
// are matched back by this label, so currentSprint must be right before the call. UTCTime is the
// moment of creation.
QJsonObject brastelStudyModal::getSprintObject() const {
    return {{"sprint", QStringLiteral("sprint_%1").arg(currentSprint)},
            {"UTCTime", nowUtc()},
            {"Flow", 0},
            {"isResumed", false},
            {"isFinished", false},
            {"syncToServer", false},
            {"consentAgreement", true},
            {"sessionData", QJsonArray()}};
}

// The name identifies the session in getPowerHourIndexByName, in carried_ and in the upload
// summary, so it must stay unique within the record.
QJsonObject brastelStudyModal::getPowerHourObject() const {
    return {{"name", QStringLiteral("Day %1").arg(currentPowerHour)}, {"isFinished", false}, {"sprints", QJsonArray()}};
}

// Selects whole sessions: if one sprint is unsynced, its synced neighbours go along, while a fully
// synced session or one without sprints is left out. Works on copies, so data_ is unchanged, but
// carried_ is rebuilt on each call and describes the latest payload only.
QJsonObject brastelStudyModal::getApiPayload() {
    QJsonObject payload = data_;
    QJsonArray sessions;
    carried_.clear();
    for (const QJsonValue& v : getPowerHoursData()) {
        QJsonObject s = v.toObject();
        const QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
        bool unsynced = false;
        // Anything but a literal true counts as unsynced, a missing flag included.
        for (const QJsonValue& sp : sprints)
            if (sp.toObject().value(QStringLiteral("syncToServer")) != QJsonValue(true)) unsynced = true;
        if (!unsynced) continue;
        QJsonArray copied;
        for (const QJsonValue& sp : sprints) {
            QJsonObject o = sp.toObject();
            o.remove(QStringLiteral("isFinished"));
            // Remembers the sample count at the time of copying, since recording may go on while
            // the upload is under way.
            carried_[key(s.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("sprint")).toString())] =
                int(o.value(QStringLiteral("sessionData")).toArray().size());
            copied.append(o);
        }
        s.insert(QStringLiteral("sprints"), copied);
        sessions.append(s);
    }
    payload.insert(QStringLiteral("powerHours"), sessions);
    payload.remove(QStringLiteral("pausedSesionInfo"));
    return payload;
}

// Reads the second sprint (index 1) of the given session, or of the last one when none is given.
// Each row holds nine numbers in kBands order; samples without "delta" are skipped. A session out
// of range or with fewer than two sprints gives no rows.
std::vector<std::vector<double>> brastelStudyModal::getNineFreqBandDataByRow(std::optional<int> session) const {
    const QJsonArray list = getPowerHoursData();
    if (list.isEmpty()) return {};
    const QJsonArray sprints =
        sessionAt(list, session.value_or(int(list.size()))).value(QStringLiteral("sprints")).toArray();
    if (sprints.size() < 2) return {};
    std::vector<std::vector<double>> rows;
    for (const QJsonValue& v : sprints.at(1).toObject().value(QStringLiteral("sessionData")).toArray()) {
        const QJsonObject b = v.toObject().value(QStringLiteral("brainTrainData")).toObject();
        if (!b.contains(QStringLiteral("delta"))) continue;
        std::vector<double> row;
        for (const char* band : kBands) row.push_back(number(b.value(QLatin1String(band))));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The same sprint of the last session, arranged as one array per band, with the values kept as
// stored instead of converted to numbers.
QJsonObject brastelStudyModal::getNineFreqBandData() const {
    const QJsonArray list = getPowerHoursData();
    if (list.isEmpty()) return {};
    const QJsonArray sprints = list.last().toObject().value(QStringLiteral("sprints")).toArray();
    if (sprints.size() < 2) return {};
    QJsonArray date, time;
    std::map<QString, QJsonArray> bands;
    for (const QJsonValue& v : sprints.at(1).toObject().value(QStringLiteral("sessionData")).toArray()) {
        const QJsonObject sample = v.toObject();
        date.append(sample.value(QStringLiteral("date")));
        time.append(sample.value(QStringLiteral("time")));
        const QJsonObject b = sample.value(QStringLiteral("brainTrainData")).toObject();
        if (!b.contains(QStringLiteral("delta"))) continue;
        for (const char* band : kBands) bands[QLatin1String(band)].append(b.value(QLatin1String(band)));
    }
    QJsonObject out{{"date", date}, {"time", time}};
    // operator[] creates an empty array for a band without values, so the result has all nine band
    // keys.
    for (const char* band : kBands) out.insert(QLatin1String(band), bands[QLatin1String(band)]);
    return out;
}

// Walks the whole list, each session overwriting the result of the one before, so the last session
// decides. If it is unfinished, with sprint 0 finished and sprint 1 holding 42 unfinished samples,
// the position becomes that session, sprint 1, paused at 42 seconds, and those samples are loaded
// into sessionData_. An empty list leaves currentPowerHour as it was.
brastelStudyModal::Paused brastelStudyModal::updateCurrentSessionNumber(
    const std::function<void(bool, std::optional<int>)>& done) {
    pendingRestart_.reset();   // another choice of session: a restart not yet stored is dropped
    currentSprint = 0;
    Paused p;
    const QJsonArray list = getPowerHoursData();
    for (int i = 0; i < list.size(); ++i) {
        // Cleared per session, so that a pause in an earlier session is not reported for a later
        // one.
        p = {};
        const QJsonObject s = list.at(i).toObject();
        if (!s.value(QStringLiteral("isFinished")).toBool()) {
            currentPowerHour = i + 1;
            currentSprint = 0;
            const QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
            for (int k = 0; k < sprints.size(); ++k) {
                const QJsonObject sp = sprints.at(k).toObject();
                if (!sp.value(QStringLiteral("isFinished")).toBool()) {
                    currentSprint = k;
                    sessionData_ = sp.value(QStringLiteral("sessionData")).toArray();
                    p.paused = true;
                    p.seconds = int(sessionData_.size());
                } else {
                    currentSprint = k + 1;
                }
            }
        } else {
            // Index i is session i + 1, so the one after it is i + 2. With three finished sessions
            // this gives 4, which addNewSprint then creates.
            currentPowerHour = i + 2;
            currentSprint = 0;
        }
    }
    if (done) done(p.paused, p.seconds);
    return p;
}

// Makes sure the current session and sprint exist, in memory only. One stored sprint and
// currentSprint 1 append a second; calling again adds nothing, because 2 is no longer greater than
// the size.
void brastelStudyModal::addNewSprint() {
    QJsonArray list = getPowerHoursData();
    QJsonObject s = sessionAt(list, currentPowerHour);
    if (currentPowerHour > list.size() || !s.contains(QStringLiteral("name"))) s = getPowerHourObject();
    QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
    // A restart pending on this session: it keeps its old sprints until the first store.
    if (!hasPendingRestart(currentPowerHour) && currentSprint + 1 > sprints.size()) {
        sprints.append(getSprintObject());
        s.insert(QStringLiteral("sprints"), sprints);
    }
    if (!hasPendingRestart(currentPowerHour)) setSessionAt(currentPowerHour, s);
}

// Loads the stored samples back into sessionData_. Needed before recording goes on, because
// saveToLocal replaces the sprint's samples with this buffer. Resuming keeps the old data, so a
// pending restart is dropped.
void brastelStudyModal::setResumeSprintSessionData() {
    pendingRestart_.reset();
    const QJsonArray sprints =
        sessionAt(getPowerHoursData(), currentPowerHour).value(QStringLiteral("sprints")).toArray();
    sessionData_ = currentSprint >= 0 && currentSprint < sprints.size()
                       ? sprints.at(currentSprint).toObject().value(QStringLiteral("sessionData")).toArray()
                       : QJsonArray();
}

// The count before appending is the second of the new sample: a sprint resumed with 125 samples
// goes on at second 125. Only the buffer changes until saveToLocal runs.
void brastelStudyModal::addBrainTrainData(const QJsonObject& sample) {
    currentProgramActivity = getProgramActivity(int(sessionData_.size()));
    sessionData_.append(QJsonObject{{"date", nowLocal("yyyy-MM-dd")},
                                    {"time", nowLocal("HH:mm:ss")},
                                    {"UTCTime", nowUtc()},
                                    {"ProgramActivity", currentProgramActivity},
                                    {"brainTrainData", sample}});
}

// Swaps the old session for an empty one and gives it its first sprint. Called before anything is
// stored or marked finished, so that new data does not land in the session being replaced.
void brastelStudyModal::commitPendingRestart() {
    if (!hasPendingRestart(currentPowerHour)) return;
    const int n = *pendingRestart_;
    // Cleared before addNewSprint, which adds nothing while a restart of this session is pending.
    pendingRestart_.reset();
    setSessionAt(n, QJsonObject{{"name", QStringLiteral("Day %1").arg(n)}, {"isFinished", false}, {"sprints", QJsonArray()}});
    addNewSprint();
    // The restart's first sprint is made only now, at its first store: it
    // carries the time its recording began, that of its first sample.
    const QString began = sessionData_.isEmpty() ? QString()
                                                 : sessionData_.first().toObject().value(QStringLiteral("UTCTime")).toString();
    // Without a first sample the sprint keeps the creation time set by getSprintObject.
    if (began.isEmpty()) return;
    QJsonObject s = sessionAt(getPowerHoursData(), n);
    QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
    if (currentSprint < 0 || currentSprint >= sprints.size()) return;
    QJsonObject sprint = sprints.at(currentSprint).toObject();
    sprint.insert(QStringLiteral("UTCTime"), began);
    sprints.replace(currentSprint, sprint);
    s.insert(QStringLiteral("sprints"), sprints);
    setSessionAt(n, s);
}

// Stores the complete buffer in the current sprint, creating the session or sprint if needed, and
// writes the record. An empty buffer returns before the restart is committed, so a restart without
// samples costs no old data.
void brastelStudyModal::saveToLocal() {
    if (sessionData_.isEmpty()) return;
    commitPendingRestart();
    QJsonArray list = getPowerHoursData();
    QJsonObject s = sessionAt(list, currentPowerHour);
    if (currentPowerHour > list.size() || !s.contains(QStringLiteral("name"))) s = getPowerHourObject();
    QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
    QJsonObject sprint = currentSprint < sprints.size() ? sprints.at(currentSprint).toObject() : getSprintObject();
    // Counts are compared, so storing the same buffer again leaves a synced sprint synced.
    const qsizetype before = sprint.value(QStringLiteral("sessionData")).toArray().size();
    // New seconds after a sync: the sprint goes up again.
    if (sessionData_.size() != before) sprint.insert(QStringLiteral("syncToServer"), false);
    sprint.insert(QStringLiteral("sessionData"), sessionData_);
    if (currentSprint < sprints.size()) sprints.replace(currentSprint, sprint);
    else sprints.append(sprint);
    s.insert(QStringLiteral("sprints"), sprints);
    setSessionAt(currentPowerHour, s);
    data_.insert(QStringLiteral("pausedSesionInfo"), getPausedSessionInfo());
    write();
}

// Marks the sprint in memory only; a later write stores the flag. Nothing happens when the
// position names no stored sprint.
void brastelStudyModal::setSprintAsFinished() {
    // Done first, or the flag would go to a sprint of the session that the restart is about to
    // replace.
    commitPendingRestart();
    QJsonArray list = getPowerHoursData();
    if (currentPowerHour < 1 || currentPowerHour > list.size()) return;
    QJsonObject s = list.at(currentPowerHour - 1).toObject();
    QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
    if (currentSprint < 0 || currentSprint >= sprints.size()) return;
    QJsonObject sp = sprints.at(currentSprint).toObject();
    sp.insert(QStringLiteral("isFinished"), true);
    sprints.replace(currentSprint, sp);
    s.insert(QStringLiteral("sprints"), sprints);
    // Sprints run from 0 to 2, so finishing the third finishes the session, and
    // updateCurrentSessionNumber then moves on to the next.
    if (currentSprint == 2) s.insert(QStringLiteral("isFinished"), true);
    setSessionAt(currentPowerHour, s);
}

// Only notes the request; commitPendingRestart carries it out. An unknown session number is
// ignored and leaves an earlier request standing.
void brastelStudyModal::resetPowerHourData(int session) {
    if (session < 1 || session > getPowerHoursData().size()) return;
    // The old data stays until the restart stores its first sprint.
    pendingRestart_ = session;
}

// An absent note is stored as "unknown", while an empty text stays empty.
void brastelStudyModal::setNote(const std::optional<QString>& text) {
    data_.insert(QStringLiteral("note"), text ? *text : QStringLiteral("unknown"));
    write();
}

// Marks the sprints named in an upload's summary as synced, finding sessions by name and sprints
// by label.
void brastelStudyModal::updateUploadedSprints(const std::optional<QJsonObject>& summary) {
    if (!summary) return;
    // A reply may arrive after a fresh record has replaced the uploaded one. The day names repeat,
    // so only the sessionId tells them apart.
    if (summary->value(QStringLiteral("sessionId")).toString() != data_.value(QStringLiteral("sessionId")).toString())
        return;
    QJsonArray list = getPowerHoursData();
    bool matched = false;
    for (const QJsonValue& e : summary->value(QStringLiteral("powerHourData")).toArray()) {
        const QJsonObject entry = e.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        QStringList labels;
        for (const QJsonValue& l : entry.value(QStringLiteral("sprints")).toArray()) labels << l.toString();
        for (int i = 0; i < list.size(); ++i) {
            QJsonObject s = list.at(i).toObject();
            if (s.value(QStringLiteral("name")).toString() != name) continue;
            QJsonArray sprints = s.value(QStringLiteral("sprints")).toArray();
            for (int k = 0; k < sprints.size(); ++k) {
                QJsonObject sp = sprints.at(k).toObject();
                const QString label = sp.value(QStringLiteral("sprint")).toString();
                if (!labels.contains(label)) continue;
                matched = true;
                // Only the samples the upload carried: a sprint stored since goes again.
                const auto carried = carried_.find(key(name, label));
                const int now = int(sp.value(QStringLiteral("sessionData")).toArray().size());
                // With 120 samples uploaded and 130 stored by now, the sprint stays unsynced and
                // goes into the next payload. A sprint without a noted count is marked without
                // this check.
                if (carried != carried_.end() && carried->second != now) continue;
                sp.insert(QStringLiteral("syncToServer"), true);
                sprints.replace(k, sp);
            }
            s.insert(QStringLiteral("sprints"), sprints);
            list.replace(i, s);
            break;
        }
    }
    // Without a matching sprint the record is unchanged, so no write is needed.
    if (!matched) return;
    data_.insert(QStringLiteral("powerHours"), list);
    write();
}

} // namespace cloud
