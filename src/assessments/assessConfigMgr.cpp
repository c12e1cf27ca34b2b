/*
 * Turns the configuration editor's record into the three files a run needs: the configuration
 * itself, the assessment record and the mode file. saveAssessment copies the shared settings, then
 * walks the configuration's pages in order and makes a timed step of each known one through
 * newAssessment. Page times arrive as minutes, read by pageMinutes, and leave as seconds. The
 * caller's configuration object is changed before it is saved, so the caller and the file agree
 * afterwards.
 */
#include "assessments/assessConfigMgr.h"

#include "assessments/assessment.h"
#include "core/settingsData.h"
#include "platform/storage.h"

#include <QJsonArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConfigMgr, "solvane.assessConfigMgr")

namespace assessments {

// The whole trimmed text must be a number: " 6.0 " gives 6, while "6 min" gives 0 and so a step of
// no length.
double pageMinutes(const QJsonValue& time) {
    if (time.isDouble()) return time.toDouble();
    if (time.isString()) {
        bool ok = false;
        const double v = time.toString().trimmed().toDouble(&ok);
        if (ok) return v;
    }
    return 0;
}

namespace {

// The result becomes param2 of the "BT" and "MT" steps; a missing timeKind gives 0, so the
// exercise ends with its page.
int keepGoing(const QJsonObject& entry) {
    return entry.value(QStringLiteral("timeKind")).toString() == QLatin1String("Continue") ? 1 : 0;
}

} // namespace

SavedAssessment saveAssessment(const AssessConfigDeps& deps, QJsonObject& assessment, bool guidedMode, bool demoMode) {
    SavedAssessment out;
    const QString name = assessment.value(QStringLiteral("assessmentName")).toString();
    // The record holds the configuration's pattern: both carry the name.
    QJsonObject pattern = assessment.value(QStringLiteral("pattern")).toObject();
    pattern.insert(QStringLiteral("name"), name);
    assessment.insert(QStringLiteral("pattern"), pattern);

    QJsonObject record;
    record.insert(QStringLiteral("name"), name);
    // Only keys the configuration has are copied, so an absent setting stays absent in the record
    // instead of becoming null.
    for (const char* key : {"modeKind", "chartBars", "chartThresholds", "chartPheno", "screenShot", "rewardsFeedback",
                            "baseline", "date", "source"}) {
        const QString k = QString::fromLatin1(key);
        if (assessment.contains(k)) record.insert(k, assessment.value(k));
    }
    // Without a date the users' apps would read the record as none at all.
    const QString date = assessment.value(QStringLiteral("date")).toString();
    // This also overwrites an empty date copied by the loop above. Only the record gets the date;
    // the saved configuration stays undated.
    if (date.isEmpty()) record.insert(QStringLiteral("date"), deps.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    record.insert(QStringLiteral("assessmentPattern"), pattern);
    record.insert(QStringLiteral("demoEnabled"), demoMode);
    record.insert(QStringLiteral("assessmentEnabled"), guidedMode);
    record.insert(QStringLiteral("versionNo"), deps.versionNo);

    const QJsonObject mode{{QStringLiteral("userMode"), deps.settings.getString(QStringLiteral("lastMode"))}};

    QJsonArray steps;
    QJsonObject breathing = assessment.value(QStringLiteral("breathing")).toObject();
    bool breathingChanged = false;
    for (const QJsonValue& v : assessment.value(QStringLiteral("configItems")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QString page = entry.value(QStringLiteral("name")).toString();
        const double minutes = pageMinutes(entry.value(QStringLiteral("time")));
        // Steps are timed in seconds: 1.5 minutes become 90.
        const double seconds = minutes * 60;
        const QJsonValue checked = entry.value(QStringLiteral("itemChecked"));
        const bool enabled = checked.isBool() ? checked.toBool() : true;   // absent shows as ticked
        if (page == QLatin1String("Pillars")) {
            steps.append(newAssessment(QStringLiteral("PT"), seconds, enabled));
        } else if (page == QLatin1String("Drovana")) {
            steps.append(newAssessment(QStringLiteral("DT"), seconds, enabled));
        } else if (page == QLatin1String("Brain Training")) {
            steps.append(newAssessment(QStringLiteral("CT"), seconds, enabled));
        } else if (page == QLatin1String("Breathing")) {
            breathing.insert(QStringLiteral("settingEnabled"), true);
            // The duration is only ever raised: 2 with a page of 6 minutes becomes 6, while 10
            // stays 10 and the step still lasts 360 seconds.
            if (breathing.value(QStringLiteral("duration")).toDouble() < minutes)
                breathing.insert(QStringLiteral("duration"), minutes);
            breathingChanged = true;
            steps.append(newAssessment(QStringLiteral("BT"), seconds, enabled, breathing, keepGoing(entry)));
        } else if (page == QLatin1String("Interventions")) {
            steps.append(newAssessment(QStringLiteral("MT"), seconds, enabled,
                                       entry.value(QStringLiteral("interventionName")), keepGoing(entry)));
        }
    }
    // Written back only when a Breathing page was met, so a configuration without one does not
    // gain a breathing record.
    if (breathingChanged) assessment.insert(QStringLiteral("breathing"), breathing);
    // The sequencer ends a run on this step, so it comes last, even when no page gave a step.
    steps.append(newAssessment(QStringLiteral("HS"), 0));
    record.insert(QStringLiteral("assessmentPage"), steps);

    // Each save stands before the && so that it is tried even when an earlier one failed; saved is
    // true only if all three succeeded.
    bool ok = deps.storage.saveTable(assessment, QString::fromLatin1(kConfigFile));
    ok = deps.storage.saveTable(record, out.assessmentFile) && ok;
    ok = deps.storage.rewriteTable(mode, out.modeFile) && ok;
    if (!ok) qCWarning(lcConfigMgr) << "the converted assessment could not be saved whole";
    out.saved = ok;
    out.record = record;
    return out;
}

} // namespace assessments
