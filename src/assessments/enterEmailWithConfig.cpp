/*
 * Turns an assessment configuration into plain text and opens the shared e-mail dialog with or
 * without it. show() decides from the form mode and the presence of a configuration, picks the
 * panel's size and place, and hands the look and the caller's callback to the dialog, which does
 * the showing and answering. The summary is built once per show, so a later change to the
 * configuration does not reach a dialog that is already open.
 */
#include "assessments/enterEmailWithConfig.h"

#include "core/appStrings_lib.h"
#include "platform/native_text.h"
#include "platform/platform.h"

#include <QJsonArray>

namespace assessments {

namespace {
const QString kRule = QStringLiteral("------------");

QString flag(const QJsonObject& item) {
    // An entry without the key shows as ticked in the editor.
    return item.value(QStringLiteral("itemChecked")).toBool(true) ? QStringLiteral("true") : QStringLiteral("false");
}
// Must keep the same default as flag(): an entry shown as "true" then also lists its details.
bool ticked(const QJsonObject& item) { return item.value(QStringLiteral("itemChecked")).toBool(true); }

// Numbers lose trailing zeros: 5.0 gives "5" and 2.5 gives "2.5". A missing key, null, an array or
// an object gives empty text, so its line keeps just the label.
QString valueText(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 14);
    return QString();
}
} // namespace

QString configSummaryText(const QJsonObject& config) {
    QStringList lines;
    lines << QStringLiteral("Name:") + valueText(config.value(QStringLiteral("assessmentName")));
    lines << QStringLiteral("Mode:") + valueText(config.value(QStringLiteral("modeKind")));
    lines << kRule;
    // Without a "breathing" object the lookups below find nothing: the rhythm reads "---" and the
    // rate "0.0".
    const QJsonObject breathing = config.value(QStringLiteral("breathing")).toObject();
    for (const QJsonValue& v : config.value(QStringLiteral("configItems")).toArray()) {
        const QJsonObject item = v.toObject();
        const QString name = item.value(QStringLiteral("name")).toString();
        const QString time = QStringLiteral("\tTime:") + valueText(item.value(QStringLiteral("time")));
        if (name == QLatin1String("Pillars")) {
            lines << QStringLiteral("Pillars:") + flag(item);
        } else if (name == QLatin1String("Breathing")) {
            lines << QStringLiteral("Breathing:") + flag(item);
            if (ticked(item)) {
                lines << time;
                QStringList rhythm;
                // The order of the keys is the order shown: values 4, 2, 6 and 0 give "4-2-6-0".
                for (const char* key : {"rythmInhaleValue", "rythmInhaleHoldValue", "rythmExhaleValue", "rythmExhaleHoldValue"})
                    rhythm << valueText(breathing.value(QLatin1String(key)));
                lines << QStringLiteral("\tRyhthm:") + rhythm.join(QLatin1Char('-'));
                lines << QStringLiteral("\tRate:") +
                             QString::number(breathing.value(QStringLiteral("BreathRate")).toDouble(), 'f', 1);
                lines << QStringLiteral("\tGuide:") + valueText(breathing.value(QStringLiteral("guided")));
            }
        } else if (name == QLatin1String("Drovana")) {
            lines << QStringLiteral("Drovana:") + flag(item);
            if (ticked(item)) lines << time;
        } else if (name == QLatin1String("Interventions")) {
            lines << QStringLiteral("Interventions:") + flag(item);
            if (ticked(item)) {
                lines << time;
                lines << QStringLiteral("\tMedia:") + valueText(item.value(QStringLiteral("interventionName")));
            }
        }
        // Closes every item, also one whose name matched no branch, which then adds nothing but
        // this rule.
        lines << kRule;
    }
    lines << QStringLiteral("Baseline:") + valueText(config.value(QStringLiteral("baseline")));
    return lines.join(QLatin1Char('\n'));
}

// The dialog keeps a reference to the layout, so it must get the one in deps_, which lives as long
// as this object, and deps_ must be declared before dialog_.
EnterEmailWithConfig::EnterEmailWithConfig(Deps deps)
    : deps_(std::move(deps)), dialog_(deps_.platform, deps_.layout) {}
EnterEmailWithConfig::~EnterEmailWithConfig() = default;

bool EnterEmailWithConfig::isShown() const { return dialog_.isShown(); }
plat::Group* EnterEmailWithConfig::group() const { return dialog_.group(); }
plat::TextField* EnterEmailWithConfig::field() const { return dialog_.field(); }

void EnterEmailWithConfig::show(Params params) {
    // Also guards the dereference of params.config below, which must not happen without a value.
    withSummary_ = params.formMode != QLatin1String("user") && params.config.has_value();
    const double H = deps_.platform.display().contentHeight();
    const QString key = QStringLiteral("Enter User Email");
    detail::EmailDialogLook look{.id = QStringLiteral("enterEmailWithConfig"),
                                 .title = deps_.strings ? deps_.strings->GetAppString(key) : key,
                                 .prefill = params.prefill};
    if (withSummary_) {
        // With a content height of 480 this gives a height of 432 and a centre of 240; without the
        // summary it is 140 and 120.
        look.panelHeight = 0.9 * H;
        look.panelCentreY = H / 2;
        look.summary = configSummaryText(*params.config);
    } else {
        look.panelHeight = 140;
        look.panelCentreY = 0.25 * H;
    }
    dialog_.show(look, std::move(params.callback));
}

} // namespace assessments
