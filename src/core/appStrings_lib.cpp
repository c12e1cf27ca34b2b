/*
 * Gives the app its screen texts by key, in English or Japanese. The texts stand in the constant
 * table kRows; the constructor turns each row into a record holding both languages, and portalText
 * writes the few texts that name the portal host. GetAppString then looks up the key and picks the
 * language set at construction. Gaps are filled while the table is built, not at lookup: a row
 * without Japanese text gets its English one, so a found record has a text for either language. A
 * key without a record is its own text.
 */
#include "core/appStrings_lib.h"

#include <utility>

namespace {

// One line of the table. The pointers refer to string literals, which live as long as the program,
// so the table can be constexpr and needs no QString until the constructor converts it. Keys must
// be unique: a repeated row would put its key into keys_ twice, while a lookup still gives back
// one record.
struct Row {
    const char16_t* key;
    const char16_t* en;   // nullptr: filled in from the portal host
    const char16_t* ja;   // nullptr: the same as en
    // Decides where the English text comes from: true sends the key to portalText and ignores en,
    // false takes en as it stands. A row with a null en and false here would end up as an empty
    // text with no warning, so the two have to be set together.
    bool namesPortal;
};

// In table order. The Japanese texts are short placeholders where they differ.
constexpr Row kRows[] = {
    {u"Solvane", u"Solvane", nullptr, false},
    {u"CustomiseYourSession", u"Customize Your Session", nullptr, false},
    {u"Home", u"Home", nullptr, false},
    {u"Session Report", u"Session Report", nullptr, false},
    {u"Drovana", u"Drovana", nullptr, false},
    {u"Orvell", u"Orvell", nullptr, false},
    {u"Zazovo", u"Zazovo", u"ザゾボ", false},
    {u"Pattern", u"Pattern", u"パターン", false},
    {u"RESULTS", u"RESULTS", u"結果", false},
    {u"BFV Index", u"BFV Index", u"BFV指数", false},
    {u"Count", u"Count", u"回数", false},
    {u"time", u"time", u"時間", false},
    {u"Magnitude", u"Magnitude", u"大きさ", false},
    {u"Baseline", u"Baseline", u"基準値", false},
    {u"PressKeyFor2Sec", u"Press Key For 2 Seconds To Unlock", u"2秒間押してください", false},
    {u"Demonstration Mode", u"Demonstration Mode", u"デモモード", false},
    {u"Warm Up/Evaluate", u"Warm Up/Evaluate", u"ウォームアップ/評価", false},
    {u"Warm Up", u"Warm Up", u"ウォームアップ", false},
    {u"Stabilize", u"Stabilize", u"安定化", false},
    {u"Evaluate", u"Evaluate", u"評価", false},
    {u"Easy", u"Easy", u"初級", false},
    {u"Medium", u"Medium", u"中級", false},
    {u"Hard", u"Hard", u"上級", false},
    {u"Delta", u"Delta", u"デルタ", false},
    {u"Theta", u"Theta", u"シータ", false},
    {u"Low Alpha", u"Low Alpha", u"低アルファ", false},
    {u"High Alpha", u"High Alpha", u"高アルファ", false},
    {u"SMR", u"SMR", u"感覚運動リズム", false},
    {u"Low Beta", u"Low Beta", u"低ベータ", false},
    {u"Beta", u"Beta", u"ベータ", false},
    {u"High Beta", u"High Beta", u"高ベータ", false},
    {u"Gamma", u"Gamma", u"ガンマ", false},
    {u"Manual Training", u"Manual Training", nullptr, false},
    {u"Preset Session", u"Preset Session", nullptr, false},
    {u"Setting Thresholds", u"Setting Thresholds", nullptr, false},
    {u"Setting Thresholds Paused", u"Setting Thresholds Paused", nullptr, false},
    {u"Finding Baseline", u"Finding Baseline", nullptr, false},
    {u"Discover", u"Discover", nullptr, false},
    {u"Pairing", u"Pairing", nullptr, false},
    {u"Orvells", u"Orvells", nullptr, false},
    {u"BelowIsListOf", u"Below is a list of", nullptr, false},
    {u"availableForPairing", u"available for pairing", nullptr, false},
    {u"tapOneToSelect", u"TAP ONE TO SELECT", nullptr, false},
    {u"Give this", u"Give this", nullptr, false},
    {u"aFriendlyName", u"A Friendly Name", nullptr, false},
    {u"turnOrvellOn", u"Turn Orvell On", nullptr, false},
    {u"About", u"About", nullptr, false},
    {u"Settings", u"Settings", nullptr, false},
    {u"Delete Selected Pattern", u"Delete Selected Pattern", nullptr, false},
    {u"Load Selected Pattern", u"Load Selected Pattern", nullptr, false},
    {u"Save New Pattern", u"Save New Pattern", nullptr, false},
    {u"Discover Orvells", u"Discover Orvells", nullptr, false},
    {u"Bars_n_Thresholds", u"Bars & Thresholds", nullptr, false},
    {u"Pheno", u"Pheno", nullptr, false},
    {u"Tone Feedback", u"Tone Feedback", nullptr, false},
    {u"Auto Baseline", u"Auto Baseline", nullptr, false},
    {u"Screen Capture", u"Screen Capture", nullptr, false},
    {u"Rewards Feedback", u"Rewards Feedback", nullptr, false},
    {u"Feedback Frequency", u"Feedback Frequency", nullptr, false},
    {u"Manage Patterns", u"Manage Patterns", nullptr, false},
    {u"Patterns", u"Patterns", nullptr, false},
    {u"Load", u"Load", nullptr, false},
    {u"Save", u"Save", nullptr, false},
    {u"Move_n_Delete", u"Move &\nDelete", nullptr, false},
    {u"Ambience", u"Ambience", nullptr, false},
    {u"Off", u"Off", nullptr, false},
    {u"Music", u"Music", nullptr, false},
    {u"ManageBrainPattern", u"Manage Brain Pattern", nullptr, false},
    {u"LoadBrainPattern", u"Load Brain Pattern", nullptr, false},
    {u"SaveBrainPattern", u"Save Brain Pattern", nullptr, false},
    {u"Version", u"Version", nullptr, false},
    {u"Platform", u"Platform", nullptr, false},
    {u"Library", u"Library", nullptr, false},
    {u"Orvell ID", u"Orvell ID", nullptr, false},
    {u"Firmware", u"Firmware", nullptr, false},
    {u"Contact", u"Contact", nullptr, false},
    {u"Signal", u"Signal", nullptr, false},
    {u"Battery", u"Battery", nullptr, false},
    {u"State", u"State", nullptr, false},
    {u"Internet", u"Internet", nullptr, false},
    {u"No Internet", u"No Internet", nullptr, false},
    {u"Server", u"Server", nullptr, false},
    {u"MF", u"MF", nullptr, false},
    {u"PF", u"PF", nullptr, false},
    {u"EmailSessionData", u"Email Session Data", nullptr, false},
    {u"UploadSessionData", u"Save Session Data", nullptr, false},
    {u"Medical", u"Medical", nullptr, false},
    {u"Privacy", u"Privacy", nullptr, false},
    {u"Support", u"Support", nullptr, false},
    {u"SaveRawEEGData", u"Save Raw EEG Data", nullptr, false},
    {u"Archive", u"Archive", nullptr, false},
    {u"Log In", u"Log In", nullptr, false},
    {u"doNotHaveAccount", u"Don't have an account?", nullptr, false},
    {u"DataCollectionConsent", u"Data Collection Consent", nullptr, false},
    {u"dataConsentStr", nullptr, nullptr, true},
    {u"HERE", u"HERE", nullptr, false},
    {u"Current User", u"Current User", nullptr, false},
    {u"EmailAndPassMandatory", u"Email And Password Are Mandatory!", nullptr, false},
    {u"networkError", u"Network error!", nullptr, false},
    {u"wrongUserNameOrPass", u"Wrong UserName or Password!", nullptr, false},
    {u"EmailMandatory", u"Email Is Mandatory!", nullptr, false},
    {u"ForgotYourPassword", u"Forgot Your Password?", nullptr, false},
    {u"RegisterNow", u"Register Now", nullptr, false},
    {u"LogInSuccess", u"Log In Success!", nullptr, false},
    {u"OrvellDataCanViewedAt", nullptr, nullptr, true},
    {u"OrvellDataCanViewedAtFirebase", u"Your Orvell Data Can Be Viewed At Firebase Dashboard.", nullptr, false},
    {u"OrvellDataCanViewedAtWebDashboard", u"Your Orvell Data Can Be Viewed At Web Dashboard.", nullptr, false},
    {u"ByLoggingOutDataWillNot", nullptr, nullptr, true},
    {u"ByLoggingOutDataWillNotAtFirebase", u"By Logging Out Your Orvell Data Will Not Be Available On Firebase Dashboard", nullptr, false},
    {u"ByLoggingOutDataWillNotAtWebDashboard", u"By Logging Out Your Orvell Data Will Not Be Available On Web Dashboard", nullptr, false},
    {u"LogOut", u"Log Out", nullptr, false},
    {u"RegisteredSuccessfully", u"Registered Successfully!", nullptr, false},
    {u"UserRegistrationFailed", u"User Registration Failed", nullptr, false},
    {u"EnterValidEmail", u"Please Enter A Valid Email Address", nullptr, false},
    {u"EmailAndPasswordMandatory", u"", nullptr, false},
    {u"", u"", nullptr, false},
    {u"Breathing", u"Breathing", nullptr, false},
    {u"Inhale", u"Inhale", nullptr, false},
    {u"Pause", u"Pause", nullptr, false},
    {u"Exhale", u"Exhale", nullptr, false},
    {u"Relax", u"Relax", nullptr, false},
    {u"Balance", u"Balance", nullptr, false},
    {u"Energy", u"Energy", nullptr, false},
    {u"Custom", u"Custom", nullptr, false},
    {u"Hold", u"Hold", nullptr, false},
    {u"Rate", u"Rate", nullptr, false},
    {u"Voice", u"Voice", nullptr, false},
    {u"Breath", u"Breath", nullptr, false},
    {u"LifestylePillars", u"Lifestyle Pillars", nullptr, false},
    {u"Reports", u"Reports", nullptr, false},
    {u"NoLifestylePillarsData", u"No Lifestyle Pillars Data Recorded", nullptr, false},
    {u"Save Pillars", u"Save Pillars", nullptr, false},
    {u"Interventions", u"Interventions", nullptr, false},
    {u"ComingSoon", u"Coming Soon", nullptr, false},
    {u"ExcellentWork", u"Excellent Work!", nullptr, false},
    {u"GreatWork", u"Great Work", nullptr, false},
    {u"GoodWork", u"Good Work", nullptr, false},
    {u"DontGiveUp", u"Dont Give Up", nullptr, false},
    {u"Ok", u"Ok", nullptr, false},
    {u"SelectTrainingPattern", u"Select Training Pattern", nullptr, false},
    {u"Time(Min.)", u"Time(Min.)", nullptr, false},
    {u"patternLoadedAndUsedInNextSession", u" is now loaded\nand will be used for your\nnext session", nullptr, false},
    {u"LoadedPattern", u"Loaded Pattern", nullptr, false},
    {u"Pelorin", u"Pelorin", nullptr, false},
    {u"PelorinDevices", u"Pelorin Devices", nullptr, false},
    {u"turnPelorinOn", u"Turn Pelorin On", nullptr, false},
};

// Writes the English text of a row marked namesPortal, with the host put in exactly as given. Two
// keys are tested by name and whatever is left gets the consent text, so a new portal row needs
// its own branch here or it would show the consent text. With a host of HOST,
// "OrvellDataCanViewedAt" becomes "Your Orvell Data Can Be Viewed At HOST", with no full stop
// after it.
QString portalText(const QString& key, const QString& host) {
    if (key == u"OrvellDataCanViewedAt") return QStringLiteral("Your Orvell Data Can Be Viewed At ") + host;
    if (key == u"ByLoggingOutDataWillNot")
        return QStringLiteral("By Logging Out Your Orvell Data Will Not Be Available On ") + host;
    // dataConsentStr; the log-in overlay puts the link text of "HERE" after it.
    return QStringLiteral("Solvane records the data of your Orvell headband and presents it to you in the app. "
                          "By registering and logging in, you consent to the upload of this data to our cloud "
                          "services at ") +
           host +
           QStringLiteral(", where it is available to you and, if you choose, to your practitioner. "
                          "The complete privacy policy can be viewed");
}

} // namespace

// Builds the whole table once, for both languages. The host is worked into the texts at this
// point, so a different host means building a new AppStrings. The language is only stored here and
// has no effect on what the table holds.
AppStrings::AppStrings(const QString& portalHost, QString language) : language_(std::move(language)) {
    for (const Row& row : kRows) {
        const QString key = QString::fromUtf16(row.key);
        Texts texts;
        // fromUtf16 without a length reads up to the terminating zero and copies, so the records
        // do not depend on kRows afterwards.
        texts.en = row.namesPortal ? portalText(key, portalHost) : QString::fromUtf16(row.en);
        // Must come before ja is set, because a row without Japanese text copies en as it is at
        // that moment. It also keeps a found text apart from the null QString that GetAppString
        // returns for a null key.
        if (texts.en.isNull()) texts.en = QStringLiteral("");   // an empty text is still a text
        // This covers the portal rows too: they have no Japanese text, so a Japanese user reads
        // the English sentence with the host in it.
        texts.ja = row.ja ? QString::fromUtf16(row.ja) : texts.en;
        // Keeps the keys in the order of kRows, next to the table used for lookups; both are
        // filled in the same pass, so they hold the same keys.
        keys_.push_back(key);
        table_.insert(key, texts);
    }
}

// Finds the record of a key, or nullptr when there is none. The comparison is exact, case and
// spaces included: "Log In" is a key and "log in" is not. The pointer leads into table_ itself, so
// it is good only as long as the table is not changed; GetAppString uses it at once and does not
// keep it.
const AppStrings::Texts* AppStrings::record(const QString& key) const {
    const auto it = table_.constFind(key);
    return it == table_.constEnd() ? nullptr : &it.value();
}

// Looks up one text. With the language "ja", the key "Pattern" gives "パターン", while "Patterns"
// gives "Patterns", since its row has no Japanese text. With "en", "PressKeyFor2Sec" gives "Press
// Key For 2 Seconds To Unlock".
QString AppStrings::GetAppString(const QString& key) const {
    // A null key gives a null text. The test has to come before the lookup, because Qt treats a
    // null and an empty QString as equal and the table could not tell them apart.
    if (key.isNull()) return {};
    const Texts* texts = record(key);
    // An unknown key comes back unchanged, so callers may pass text that has no row: the pattern
    // name "Learning 1" is returned as it is. The other side of this is that a misspelt key shows
    // up on screen as itself and raises no error.
    if (!texts) return key;
    // The language code is compared exactly, and whatever is not "ja" ends in English: "ja-JP",
    // "JA" and an empty code all give the English text. A third language would need a field in Row
    // and Texts, a line in the constructor and a test here.
    if (language_ == u"en") return texts->en;
    if (language_ == u"ja") return texts->ja;
    return texts->en;
}
