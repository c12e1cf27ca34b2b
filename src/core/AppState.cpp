/*
 * Holds the text rules for the first values of the start-up and the lookup from a page code to its
 * slot in the shared state. The text functions depend on their arguments alone, apart from the
 * fixed release text, so they can be called in any order.
 */
#include "core/AppState.h"

namespace appstate {
namespace {

// ASCII punctuation as the name cleaning counts it.
bool isPunctuation(QChar c) {
    // The four ranges leave out the blank (0x20), which is why cleanDeviceName searches for it
    // separately. Typographic marks such as a curly apostrophe lie outside ASCII and do not count.
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
           (u >= 0x7B && u <= 0x7E);
}

bool isAsciiAlnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

} // namespace

QString cleanDeviceName(const QString& name) {
    QString cut = name;
    qsizetype at = -1;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isPunctuation(name.at(i))) {
            at = i;
            break;
        }
    }
    // Both -1 (no punctuation) and 0 (it comes first) lead to the blank rule. "'Work' phone" has
    // its first mark at 0, so it is cut at the blank, index 6, to "'Work'", and the filter below
    // then drops the quotes.
    if (at > 0) {
        cut = name.left(at);
    } else {
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        if (blank > 0) cut = name.left(blank);
    }
    QString out;
    for (const QChar c : cut)
        if (isAsciiAlnum(c)) out += c;
    // May be empty, for instance when the part kept has no ASCII letter or digit.
    return out;
}

QString deviceDescription(const QString& platformName, const QString& osVersion, const QString& model,
                          int pixelHeight) {
    const bool ios = platformName == u"iPhone OS" || platformName == u"ios";
    const QString platform = platformName == u"iPhone OS" ? QStringLiteral("ios") : platformName;
    QString label;
    if (ios) {
        switch (pixelHeight) {
        case 640: label = QStringLiteral("4/4s"); break;
        case 1136: label = QStringLiteral("5/5s"); break;
        case 1334: label = QStringLiteral("6"); break;
        case 1920: label = QStringLiteral("6 plus"); break;
        case 1024: label = QStringLiteral("mini"); break;
        case 2048: label = QStringLiteral("air"); break;
        default: break;
        }
    }
    return platform + QLatin1Char(' ') + osVersion + QStringLiteral(", ") + model + QLatin1Char(' ') + label;
}

QString versionText(bool isAndroid, const QString& appVersion, int androidVersionCode, bool isBetaTesting) {
    // With app version "2.1" and version code 37, Android gives "Version: 2.1 Build: 37", other
    // platforms "Version: 4.14.8 Build: 2.1".
    const QString version = isAndroid ? appVersion : QString::fromLatin1(kReleaseVersion);
    const QString build = isAndroid ? QString::number(androidVersionCode) : appVersion;
    QString text = QStringLiteral("Version: ") + version + QStringLiteral(" Build: ") + build;
    if (isBetaTesting) text += QStringLiteral(" (Beta)");
    return text;
}

} // namespace appstate

// Codes match case-sensitively. The pointer refers to a member of this object, so it must not
// outlive the state.
AppState::HostedPage* AppState::hostedPage(const QString& code) {
    if (code == QLatin1String("BT")) return &breathingPage;
    if (code == QLatin1String("MT")) return &interventionsPage;
    if (code == QLatin1String("DT")) return &aquariumPage;
    if (code == QLatin1String("PT")) return &pillarsPage;
    if (code == QLatin1String("HS")) return &homePage;
    if (code == QLatin1String("BS")) return &studyPage;
    return nullptr;
}
