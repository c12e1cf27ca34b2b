#pragma once
// The conversion of an assessment configuration (the editor's record,
// "assessConfig.json") into what users run: the assessment record
// ("assessment.json", see assessment.h) and the mode file ("mode.json").
//
// The configuration's pages become the record's steps in their stored
// order (Pillars "PT", Breathing "BT", Drovana "DT", Brain Training "CT",
// Interventions "MT"; other names no step), each lasting its minutes times
// 60 seconds, then the "HS" step. The breathing record goes with the "BT"
// step, lengthened to the page's minutes when it is shorter; "Continue"
// pages keep their exercise going after the page (param2 1).
//
// A record needs a date, or users' apps take it for no record and run the
// built-in one instead: a configuration never saved under a name has none,
// so the record then carries the time of the conversion.
#include <QDateTime>
#include <QJsonObject>
#include <QString>

class SettingsData;

namespace plat {
class Storage;
}

namespace assessments {

inline constexpr const char* kConfigFile = "assessConfig.json";

struct AssessConfigDeps {
    plat::Storage& storage;
    const SettingsData& settings;   // lastMode, the mode the record is sent with
    QString versionNo;              // the app's version text
    QDateTime now;                  // local time of the conversion
};

struct SavedAssessment {
    QJsonObject record;
    QString assessmentFile = QStringLiteral("assessment.json");
    QString modeFile = QStringLiteral("mode.json");
    bool saved = false;   // all three files were written
};

// The numeric value of a page's minutes: a number, or a text holding one
// ("6.0"); 0 for anything else.
double pageMinutes(const QJsonValue& time);

// Converts the configuration (changed in place: the pattern takes the
// assessment's name, the breathing record is enabled and lengthened), saves
// it as "assessConfig.json", the record as "assessment.json" and the mode as
// "mode.json", and returns the record.
SavedAssessment saveAssessment(const AssessConfigDeps& deps, QJsonObject& assessment, bool guidedMode, bool demoMode);

} // namespace assessments
