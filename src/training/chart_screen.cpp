// The main screen's frame, its pages and the page switch; the pure rules of
// the chart page's records.
#include "training/chart_screen.h"
#include "cloud/sessionModal.h"
#include "headband/bfvLib.h"
#include "training/chart_screen_views.h"
#include "training/selectTrainingProtocol_popup.h"
#include "training/trendBar.h"

#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/appStrings_lib.h"
#include "core/audio_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/platform.h"
#include "training/patterns.h"

#include <QJsonDocument>
#include <QSet>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace training {

namespace chart {

// The order is the index used everywhere for bands: levels, thresholds and rewards of a pattern,
// and the nine CSV columns from "delta" to "gamma". "Mid Beta" at index 6 is the column called
// "beta".
const std::array<BandInfo, kBandCount>& bands() {
    static const std::array<BandInfo, kBandCount> table{{
        {"Delta", "2-4", "8d1cad"},
        {"Theta", "4-8", "0064a7"},
        {"Low Alpha", "8-10", "01cfe1"},
        {"High Alpha", "10-12", "9ce70c"},
        {"SMR", "12-15", "ffd800"},
        {"Low Beta", "15-18", "fa8100"},
        {"Mid Beta", "18-32", "d40000"},
        {"High Beta", "32-38", "ff3661"},
        {"Gamma", "38-42", "600ca0"},
    }};
    return table;
}

// A band within 1 of its threshold, both ends included, is neither met nor missed. With threshold
// 10 and a rewarded band, 8.9 is Satisfied, 9 to 11 is DeadZone and 11.1 is Unsatisfied; for a
// band that is not rewarded the outer two swap.
BandScore scoreBand(double level, double threshold, bool rewarded) {
    if (level < threshold - 1) return rewarded ? BandScore::Satisfied : BandScore::Unsatisfied;
    if (level > threshold + 1) return rewarded ? BandScore::Unsatisfied : BandScore::Satisfied;
    return BandScore::DeadZone;
}

// Holds when each band that is switched on scores Satisfied, so one band in the dead zone is
// enough to fail it. Bands that are off are skipped, and a pattern with all bands off is therefore
// met by any full list of levels. A list shorter than nine is refused before it is indexed.
bool rewardCondition(const QStringList& levels, const Pattern& pattern) {
    if (levels.size() < kBandCount) return false;
    for (int i = 0; i < kBandCount; ++i) {
        const double t = pattern.thresholds[size_t(i)];
        if (!bandIsOn(t)) continue;
        // A level that does not parse reads as 0 through toNumber, and is then scored as a very
        // low level.
        if (scoreBand(toNumber(levels[i]), t, pattern.rewards[size_t(i)]) != BandScore::Satisfied) return false;
    }
    return true;
}

// Gives 0 for a zero denominator and for a quotient that overflows or is not a number, so callers
// can store or round the result without testing it.
double safeRatio(double num, double den) {
    if (den == 0) return 0;
    const double r = num / den;
    return std::isfinite(r) ? r : 0;
}

QString numberText(double value) { return utils::numberToText(std::isfinite(value) ? value : 0); }

double toNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// The position of a name is its column, and liveDataHeader relies on it: it cuts after the 52nd
// name, "battery", and overwrites the eight names from index 25. A column inserted before those
// shifts both.
const QStringList& csvHeader() {
    static const QStringList names = {
        "date", "time", "delta", "theta", "lowAlpha", "highAlpha", "smr", "lowBeta", "beta", "highBeta", "gamma",
        "one", "two", "three", "four", "five", "alpha", "beta2", "leftBrain", "lightZazovo", "mediumZazovo",
        "deepZazovo", "lightAlpha", "mediumAlpha", "deepAlpha", "NBRawBFV", "NBsaBFV", "FSma1", "NBma30", "FSma60",
        "SDNNLive", "SDNNSession", "NBmaKalman", "ch1Connect", "ch2Connect", "baseLine", "bfvIndex", "breathing",
        "breathingInhale", "breathingInhalePause", "breathingExhale", "breathingExhalePause", "breathingRate",
        "breathingDuration", "breathingGuide", "intervention", "interventionDuration", "interventionName",
        "drovana", "drovanaDuration", "drovanaScore", "battery", "patternName", "totalCrossOver",
        "instantCrossOver", "note", "sudScore"};
    return names;
}

QString liveDataHeader() {
    QStringList names = csvHeader().mid(0, 52);
    const QStringList bfv = {"bfvRaw", "bfvSession", "bfv1", "bfv30", "bfv60", "bfv300", "bfvEma", "bfvKalman"};
    // Indexes 25 to 32, from "NBRawBFV" to "NBmaKalman", take the eight BFV names; the number of
    // columns does not change.
    for (int i = 0; i < bfv.size(); ++i) names[25 + i] = bfv[i];
    return names.join(QLatin1Char(','));
}

// Turns a comma-joined text into exactly count numeric fields. With count 5, "1,x,3" keeps 1 and
// 3, turns x into 0 and gains two zeros at the end; fields beyond count are dropped.
QStringList fixedFields(const QString& joined, int count) {
    // Splitting an empty text would give one empty field, so the empty case starts from no fields
    // and is filled up with zeros.
    QStringList out = joined.isEmpty() ? QStringList{} : joined.split(QLatin1Char(','));
    for (QString& v : out) v = numberText(toNumber(v));
    while (out.size() < count) out << QStringLiteral("0");
    return out.mid(0, count);
}

// The bands go out as the texts they arrived as, with "0" for an empty one, while the ratios are
// computed from their parsed values. A ratio whose divisor is 0 is written as 0.
QJsonObject BrainTrainSample::toJson() const {
    // Must follow the order of bands(), because the index picks both the key and the value used in
    // the ratios below.
    static const char* names[kBandCount] = {"delta", "theta", "lowAlpha", "highAlpha", "smr",
                                            "lowBeta", "beta", "highBeta", "gamma"};
    QJsonObject o;
    std::array<double, kBandCount> v{};
    for (int i = 0; i < kBandCount; ++i) {
        const QString text = bands[size_t(i)].isEmpty() ? QStringLiteral("0") : bands[size_t(i)];
        o[names[i]] = text;
        v[size_t(i)] = toNumber(text);
    }
    const double delta = v[0], theta = v[1], lowAlpha = v[2], highAlpha = v[3], smr = v[4], beta = v[6],
                 gamma = v[8];
    // JSON has no form for NaN or infinity, so such a session value is written as 0.
    o["bfvSession"] = std::isfinite(bfvSession) ? bfvSession : 0;
    o["neurogramState"] = neurogramState;
    o["neurogramX"] = neurogramX;
    o["neurogramY"] = neurogramY;
    o["zazovo"] = zazovo;
    o["leftBrain"] = leftBrain;
    o["quietEye"] = quietEye;
    o["narrowFocus"] = narrowFocus;
    o["mediumFocus"] = mediumFocus;
    o["wideFocus"] = wideFocus;
    o["faceTension"] = faceTension;
    o["blink"] = blink;
    o["creativityRatio"] = safeRatio(gamma, theta);
    o["attentionRatio"] = safeRatio(beta, theta);
    o["resillienceRatio"] = safeRatio(smr, theta);
    o["calmRatio"] = safeRatio(highAlpha, theta);
    o["restRatio"] = safeRatio(beta, delta);
    o["emotionsRatio"] = safeRatio(theta, delta);
    o["wellnessRatio"] = safeRatio(beta, lowAlpha);
    o["skillLevel"] = skillLevel;
    o["signalQuality"] = signalQuality;
    o["ch1"] = ch1;
    o["ch2"] = ch2;
    o["ch1Negative"] = ch1Negative;
    o["ch2Negative"] = ch2Negative;
    return o;
}

QJsonObject ReportRecord::toJson() const {
    // Applied to each floating-point measure of the record, since NaN and infinity cannot be
    // written as JSON numbers.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    QJsonObject o;
    // The user, the cross-hair times and the histogram are left out when not set, so a reader has
    // to allow for missing keys; the other keys are present in each record.
    if (!user.isEmpty()) o["user"] = user;
    o["date"] = date;
    o["time"] = time;
    o["flow"] = finite(flow);
    o["neuroFlow"] = finite(neuroFlow);
    o["flowTime"] = finite(flowTime);
    o["ratioBetaDelta"] = finite(ratioBetaDelta);
    o["sessionDuration"] = finite(sessionDuration);
    o["bfv"] = finite(bfv);
    o["coherence"] = finite(coherence);
    o["groupID"] = groupID;
    o["sessionDataFile"] = sessionDataFile;
    QJsonArray means;
    for (double m : sessionMeanFreqData) means.append(finite(m));
    o["sessionMeanFreqData"] = means;
    if (xHairTimeVaues) o["xHairTimeVaues"] = *xHairTimeVaues;
    if (histogramBarValues) {
        QJsonArray bins;
        for (int c : *histogramBarValues) bins.append(c);
        o["histogramBarValues"] = bins;
    }
    return o;
}

// Two records are the same session when file, date and time all agree. A missing field counts as
// empty text, so records lacking all three share the identity "||" and mergeReportLists keeps just
// the first of them.
QString reportIdentity(const QJsonObject& r) {
    return r.value("sessionDataFile").toString() + QLatin1Char('|') + r.value("date").toString() +
           QLatin1Char('|') + r.value("time").toString();
}

// Walks the local list before the cloud list and keeps the first record of each identity, so the
// local copy wins when both hold a session. Repeats inside one list fall away too.
QJsonArray mergeReportLists(const QJsonArray& local, const QJsonArray& cloud) {
    std::vector<QJsonObject> all;
    QSet<QString> seen;   // a list of a thousand sessions and more is merged at every opening of the history
    for (const QJsonArray* list : {&local, &cloud})
        for (const QJsonValue& v : *list) {
            if (!v.isObject()) continue;
            const QString id = reportIdentity(v.toObject());
            if (seen.contains(id)) continue;
            seen.insert(id);
            all.push_back(v.toObject());
        }
    // Compares date and time as joined text, which is time order only while both are written with
    // fixed width and the largest unit first. The sort is stable, so records with equal stamps
    // keep local before cloud.
    std::stable_sort(all.begin(), all.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("date").toString() + a.value("time").toString() <
               b.value("date").toString() + b.value("time").toString();
    });
    QJsonArray out;
    for (const QJsonObject& o : all) out.append(o);
    return out;
}

// Draws 32 random hex digits and sets dashes after digits 8, 12, 16 and 20, giving groups of
// 8-4-4-4-12. No digit is reserved for a version mark, and a generator started from the same seed
// gives the same id again.
QString makeGuid(QRandomGenerator& random) {
    QString hex;
    for (int i = 0; i < 32; ++i) hex += QString::number(random.bounded(16), 16);
    return hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20);
}

} // namespace chart

namespace {

struct PageInfo {
    const char* code;
    const char* title;
};
// Also serves as the list of codes changeScreen accepts: a code without a row here has no title
// and is ignored there.
constexpr PageInfo kPages[] = {
    {"CT", "Brain Training"}, {"PT", "Lifestyle Pillars"}, {"MT", "Interventions"}, {"BT", "Breathing"},
    {"DT", "Drovana"},        {"HS", "Home"},              {"BS", "Brastel Study"},
};

// An empty result means an unknown code, so a page must have a title to be reachable.
QString pageTitle(const QString& code) {
    for (const PageInfo& p : kPages)
        if (code == QLatin1String(p.code)) return QString::fromLatin1(p.title);
    return {};
}

// The home page's menu rows until that page exists: label and page code
// ("" for the entries whose overlays are not in the app yet).
struct MenuRow {
    const char* label;
    const char* code;
};
constexpr MenuRow kMenuRows[] = {
    {"Pillars", "PT"},      {"Breathing", "BT"}, {"Drovana", "DT"},    {"Brain Train", "CT"},
    {"Brastel Study", "BS"}, {"Interventions", "MT"}, {"Assessment", ""}, {"Report", ""},
};

// When the palette lookup yields nothing, the object keeps the colour it had.
void fill(plat::DisplayObject* o, const QString& paletteName) {
    if (const auto c = tavrik::getColor(paletteName)) o->setFillColor((*c)[0], (*c)[1], (*c)[2]);
}

} // namespace

// scope_ is built from deps_ rather than from the moved-from parameter, so deps_ must be declared
// before it in the class.
ChartScreen::ChartScreen(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// The shared state holds a plain pointer to the study session that this screen owns. It is cleared
// only while it still points at that session, so a pointer someone else has set meanwhile is left
// alone.
ChartScreen::~ChartScreen() {
    if (bsSession_ && deps_.state.bsSession == bsSession_.get()) deps_.state.bsSession = nullptr;
}

// The shared state holds the page code, so there is no second copy here to keep in step.
QString ChartScreen::currentPage() const { return deps_.state.curScreen; }

bool ChartScreen::isSampling() const { return deps_.orvell.isSampling; }

// Connects the slots of the shared state to this screen. The lambdas hold this, so none of them
// may be called once the screen is gone; what install returns is kept in hooks_ for as long as the
// screen keeps it.
void ChartScreen::installHooks() {
    AppState& st = deps_.state;
    hooks_.push_back(st.stopSession.install([this](bool noCue) { stopSession(noCue); }));
    // Built anew at each call, so the caller gets the start text and seconds of that moment.
    hooks_.push_back(st.chartVars.install([this] {
        return ChartVarsView{sessionStartText_, scores_.sessionTimeCounter};
    }));
    hooks_.push_back(st.StartStop_btn.setEnabled.install([this](bool on) { setStartButtonEnabled(on); }));
    hooks_.push_back(st.StartStop_btn.isEnabled.install([this] { return startButtonEnabled(); }));
    hooks_.push_back(st.StartStop_btn.getLabel.install([this] { return label_; }));
    // Stores the text and nothing more; getLabel above reads back the same field.
    hooks_.push_back(st.StartStop_btn.setLabel.install([this](const QString& l) { label_ = l; }));
    hooks_.push_back(st.StartStop_btn.press.install([this] { sessionButtonClicked(); }));
    hooks_.push_back(st.manualSessionControl.install([this] { manualSessionControl(); }));
    hooks_.push_back(st.bandEnabled.install([this](int band) { return bandEnabled(band); }));
    // The second argument of the slot is not used; the levels alone drive the chart.
    hooks_.push_back(st.updateChart.install([this](const QStringList& levels, const QString&) { updateChart(levels); }));
    hooks_.push_back(st.beginAssessment.install([this] { beginAssessment(); }));
    hooks_.push_back(st.stopAssessment.install([this] { stopAssessment(); }));
    hooks_.push_back(st.setSkillLevelSlider.install([this](double v) { setSkillLevelSlider(v); }));
    hooks_.push_back(st.changeScreen.install([this](const QString& code) { changeScreen(code); }));
    hooks_.push_back(st.showStartStopHelp.install([this] { showStartStopHelp(); }));
    hooks_.push_back(st.setPairButtonEnabled.install([this](bool on) { setPairButtonEnabled(on); }));
    hooks_.push_back(st.toggleMarkers.install([this](bool on) { toggleMarkers(on); }));
    hooks_.push_back(st.togglePheno.install([this](bool on) { togglePheno(on); }));
    hooks_.push_back(st.updateFrequencyBandMarkerPosition.install([this] { updateFrequencyBandMarkerPosition(); }));
    hooks_.push_back(st.updateAverageLine.install([this] { updateAverageLine(); }));
    hooks_.push_back(st.updatePatternText.install([this](const QString& name) { updatePatternText(name); }));
    // Installed with an empty body, so calling this slot has no effect.
    hooks_.push_back(st.lockBaseline.install([] {}));
    // create installs the hooks before buildFrame makes the bar, hence the test for null here and
    // in the next one.
    hooks_.push_back(st.hideStatusBar.install([this] {
        if (topBar_) topBar_->toBack();
    }));
    hooks_.push_back(st.showStatusBar.install([this] {
        if (topBar_) topBar_->toFront();
    }));
}

void ChartScreen::create(plat::Group& view, const QVariantMap&) {
    AppState& st = deps_.state;
    view_ = &view;
    // No assessment is in force until the home page reads the user's mode,
    // and none is loaded: a run's record comes from the user's folder.
    st.isAssessment = false;
    deps_.platform.storage().remove(QStringLiteral("assessment.json"));
    st.focusScoreLive = 0;
    st.currentFocusLevel = QStringLiteral("Vorel1");
    if (deps_.busy) deps_.busy->stop();
    // The user's own pattern becomes the store's current pattern.
    deps_.patterns.init();
    // The pattern saved as the user's last one comes first. If it cannot be loaded, the store's
    // current pattern is taken and written to that file, because changeScreen reloads the file at
    // each switch outside an assessment.
    if (auto last = pattern::loadFile(deps_.platform.storage(), QString::fromLatin1(pattern::kLastUserModeFile))) {
        st.currentPattern = *last;
    } else {
        st.currentPattern = deps_.patterns.loadCurrentPattern();
        pattern::saveFile(deps_.platform.storage(), st.currentPattern, QString::fromLatin1(pattern::kLastUserModeFile));
    }
    // Runs on both paths, so the store and the shared state start out with the same pattern.
    deps_.patterns.saveCurrentPattern(st.currentPattern);
    // Set to the chart page although home is shown at the end: changeScreen then leaves "CT" in
    // the regular way, which parks and hides the chart page.
    st.curScreen = QStringLiteral("CT");
    st.isChartPageActive = true;
    st.isRewardConditionMet = false;
    st.isNeurogramFlowBoxOn = false;
    deps_.orvell.lastSessionAvg = 10;
    deps_.orvell.lastMovingAvg = 10;
    st.bfvSessionAverage = 10;
    st.neuroFlowPercent = 0;
    installHooks();
    // The settings overlay's two switches, as last saved.
    toggleMarkers(deps_.settings.getBool(QStringLiteral("showMarkers"), true));
    togglePheno(deps_.settings.getBool(QStringLiteral("pheno"), true));
    // Has to run before the views are made, since they are handed the chart group, the graph
    // group, the clock text and the tool row height that are set in it.
    buildFrame(view);
    // The chart page's views and tools; they publish the meter, avatar and carousel slots.
    views_ = std::make_unique<ChartViews>(ChartViews::Deps{
        .platform = deps_.platform,
        .state = st,
        .settings = deps_.settings,
        .strings = deps_.strings,
        .orvell = deps_.orvell,
        .audio = deps_.audio,
        .toolkit = deps_.toolkit,
        .sceneGroup = view,
        .chartPage = *chartGroup_,
        .graphGrp = *graphGrp_,
        .clockText = clockText_,
        .updateChartYRange = [this](int range) { updateChartYRange(range); },
        .yRange = [this] { return yRange_; },
        .layout = {.topBarHeight = deps_.layout.topBarHeight,
                   .bottomBarHeight = deps_.layout.bottomBarHeight,
                   .toolRowY = toolRowY_,
                   .fontName = deps_.layout.fontName,
                   .fontNameMedium = deps_.layout.fontNameMedium,
                   .isiPad = deps_.layout.isiPad,
                   .isSimulator = deps_.layout.isSimulator}});
    // Without the headband only the page help icon of the top bar shows
    // until the home page lays out its demonstration mode.
    if (!deps_.settings.getBool(QStringLiteral("orvellEnabled"), true) && topBar_)
        for (int i = 0; i < topBar_->numChildren(); ++i)
            if (plat::DisplayObject* c = topBar_->child(i); c && c->id != QLatin1String("pillarsHelp")) c->setVisible(false);
    // The views were given the scene group after the bars were made, so the bars are raised again
    // to stay on top.
    if (topBar_) topBar_->toFront();
    if (bottomBar_) bottomBar_->toFront();
    // Comes last because it needs the frame, the hooks and the views; it also builds the home page
    // on this first visit.
    changeScreen(QStringLiteral("HS"));
}

// Builds from top to bottom, each height derived from the one before: score box, trend strip,
// title row, then the bars. The chart group is created before the two bars, so it lies beneath
// them.
void ChartScreen::buildFrame(plat::Group& view) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const Layout& L = deps_.layout;
    const QString font = L.fontName;

    chartGroup_ = d.newGroup(&view);
    chartGroup_->id = QStringLiteral("chartGroup");
    auto* bg = d.newImageRect(chartGroup_, QStringLiteral("images/radial_gradient_bg.png"), W, H);
    bg->setPos(W / 2, H / 2);

    // Score box under the top bar.
    const double boxY = L.topBarHeight + 32;
    // Created before its box because its width sets the box's width; it is then raised, since the
    // box made after it would cover it.
    auto* flowCaption = d.newText(chartGroup_, deps_.strings.GetAppString(QStringLiteral("FLOW")), 0, boxY, font, 21);
    const double leftW = flowCaption->width() + 20;
    flowBox_ = d.newRoundedRect(chartGroup_, 5 + leftW / 2, boxY, leftW, 40, 6);
    flowBox_->id = QStringLiteral("flowBox");
    flowBox_->setFillColor(1, 1, 1, 0.35);
    // Repeats the fill set just above, with the alpha 0.35 as 35, so a change to one needs the
    // same change to the other.
    flowBox_->props.insert(QStringLiteral("defaultColor"), QStringLiteral("FFFFFF"));
    flowBox_->props.insert(QStringLiteral("opacity"), 35);
    flowCaption->toFront();
    flowCaption->setX(5 + leftW / 2);
    // The right box starts 5 after the left one and ends 5 before the edge. With W 320 and a
    // caption 60 wide, the left box is 80 wide, the right one runs from 90 to 315, and its three
    // values centre at 127.5, 202.5 and 277.5.
    const double rightX0 = 10 + leftW, rightW = W - rightX0 - 5;
    scoreRightBox_ = d.newRoundedRect(chartGroup_, rightX0 + rightW / 2, boxY, rightW, 40, 6);
    scoreRightBox_->id = QStringLiteral("scoreBox");
    scoreRightBox_->setFillColor(1, 1, 1, 0.16);
    const QString captions[3] = {deps_.strings.GetAppString(QStringLiteral("FLOW")), QStringLiteral("RELAX"),
                                 deps_.strings.GetAppString(QStringLiteral("COHERENCE"))};
    // Holds the addresses of the members, so the loop fills them directly; the order must match
    // captions and ids.
    QPointer<plat::Text>* values[3] = {&flowValue_, &relaxValue_, &coherenceValue_};
    const char* ids[3] = {"flowValue", "relaxValue", "coherenceValue"};
    for (int i = 0; i < 3; ++i) {
        const double x = rightX0 + rightW * (i + 0.5) / 3;
        auto* v = d.newText(chartGroup_, QStringLiteral("0%"), x, boxY - 5, font, 23);
        v->id = QString::fromLatin1(ids[i]);
        *values[i] = v;
        auto* c = d.newText(chartGroup_, captions[i], x, boxY + 13, font, 11);
        c->setFillColor(0.85, 0.85, 0.9);
    }
    // This text and the next are created hidden; they carry the episode count and mean as text,
    // and resetScoreBox sets them back along with the visible values.
    episodeCountTxt_ = d.newText(chartGroup_, QStringLiteral("0"), 0, boxY, font, 8);
    episodeCountTxt_->id = QStringLiteral("rewardEpisodeCount");
    episodeCountTxt_->setVisible(false);
    episodeMeanTxt_ = d.newText(chartGroup_, QStringLiteral("0.00"), 0, boxY, font, 8);
    episodeMeanTxt_->id = QStringLiteral("rewardEpisodeMean");
    episodeMeanTxt_->setVisible(false);

    // The BFV trend strip: a slice a good second in the colour of the BFV.
    trendBarGroup_ = d.newGroup(chartGroup_);
    trendBarGroup_->id = QStringLiteral("trendBarGroup");
    const double stripY = boxY + 24;   // the strip's top edge, under the score boxes
    trendBar_ = std::make_unique<TrendBar>(TrendBar::Deps{.display = d,
                                                          .audio = deps_.platform.audio(),
                                                          .state = deps_.state,
                                                          .screenWidth = W,
                                                          .isiPad = deps_.layout.isiPad});
    const double stripH = trendBar_->stripHeight();
    // create takes the centre of the strip, so half its height is added to the wanted top edge.
    if (plat::Group* strip = trendBar_->create({.xx = TrendBar::kMargin / 2, .yy = stripY + stripH / 2}))
        trendBarGroup_->insert(strip);
    deps_.state.trendBarGroup = trendBarGroup_;
    // Remembers the top edge for the chart page, because placeTrendStrip moves the strip to other
    // pages and needs this value to bring it back.
    trendBar_->chartPageY = stripY;

    // Pattern title with its badge, and the session clock.
    const double titleY = stripY + stripH + 22;
    badge_ = d.newText(chartGroup_, QStringLiteral("manual"), 40, titleY - 14, font, 9);
    badge_->id = QStringLiteral("patternBadge");
    badge_->setFillColor(0.8, 0.8, 0.9);
    plat::TextOptions po;
    po.x = 10;
    po.y = titleY;
    po.font = font;
    po.fontSize = 14;
    patternTitle_ = d.newText(chartGroup_, po);
    patternTitle_->setAnchor(0, 0.5);
    patternTitle_->id = QStringLiteral("patternTxt");
    clockText_ = d.newText(chartGroup_, QStringLiteral("00:00"), W - 40, titleY, font, 16);
    clockText_->id = QStringLiteral("clockTxt");

    toolRowY_ = titleY;
    graphGrp_ = d.newGroup(chartGroup_);
    graphGrp_->id = QStringLiteral("graphGrp");
    buildBars(graphGrp_, titleY + 30);
    // Possible only now that patternTitle_ exists; before that the method returns without doing
    // anything.
    updatePatternText(deps_.state.currentPattern.name);

    // Top bar.
    topBar_ = d.newGroup(&view);
    topBar_->id = QStringLiteral("topbarGrp");
    auto* topBg = d.newRect(topBar_, W / 2, L.topBarHeight / 2, W, L.topBarHeight);
    topBg->id = QStringLiteral("topBarBg");
    fill(topBg, QStringLiteral("indigo"));
    plat::TextOptions to;
    to.text = QStringLiteral("Brain Training");
    to.x = 10;
    to.y = L.topBarHeight / 2;
    to.font = font;
    to.fontSize = 14;
    title_ = d.newText(topBar_, to);
    title_->setAnchor(0, 0.5);
    title_->id = QStringLiteral("titleTxt");
    deps_.state.titleTxt = title_;
    auto* help = d.newImageRect(topBar_, QStringLiteral("images/help.png"), 25, 25);
    help->id = QStringLiteral("pillarsHelp");
    // The title starts at x 10, so this is 20 past its end. changeScreen repeats the same spacing
    // whenever the title text changes.
    help->setPos(title_->width() + 30, L.topBarHeight / 2);
    help->addTapListener([this](plat::TapEvent&) {
        onHelpIcon();
        return true;
    });
    buildTopBarStatus(topBar_);
    buildBackArrow(topBar_);
    // Published only after its children are in place, so users of the shared slot find a finished
    // bar.
    deps_.state.topbarGrp = topBar_;

    // Bottom bar.
    bottomBar_ = d.newGroup(&view);
    bottomBar_->id = QStringLiteral("bottomBarGrp");
    buildBottomBar(bottomBar_);
    buildBottomBarControls(bottomBar_);
    deps_.state.bottomBarGrp = bottomBar_;
    buildBaselineGroup();
}

// Shows names of up to 12 characters whole; a longer one is cut to 12 and gets three dots, 15 in
// all.
void ChartScreen::updatePatternText(const QString& name) {
    if (!patternTitle_) return;
    // Cut by characters, never inside one.
    const QString shown = name.size() > 12 ? name.left(12) + QStringLiteral("...") : name;
    patternTitle_->setText(deps_.strings.GetAppString(shown));
    // In a preset session a warm-up name is made transparent rather than removed, so the text and
    // its place are kept and the next call with another name shows it again.
    const bool preset = deps_.settings.getBool(QStringLiteral("isPresetSession"), false);
    patternTitle_->setAlpha(preset && isWarmupName(name) ? 0 : 1);
}

void ChartScreen::resetScoreBox() {
    if (relaxValue_) relaxValue_->setText(QStringLiteral("0%"));
    if (coherenceValue_) coherenceValue_->setText(QStringLiteral("0%"));
    if (episodeCountTxt_) episodeCountTxt_->setText(QStringLiteral("0"));
    if (episodeMeanTxt_) episodeMeanTxt_->setText(QStringLiteral("0.00"));
    // scores_ keeps the same texts as the two labels, so both are reset together; this happens
    // even when the labels do not exist yet.
    scores_.relaxText = QStringLiteral("0%");
    scores_.coherenceText = QStringLiteral("0%");
}

void ChartScreen::playCueTone() { deps_.audio.playCueTone(); }

// Returns the group of a page and builds it on first use, so a page costs nothing until it is
// visited. The chart page is made by buildFrame and is answered directly. An entry whose group is
// null is built again.
plat::Group* ChartScreen::pageGroup(const QString& code) {
    if (code == QLatin1String("CT")) return chartGroup_;
    auto it = pages_.find(code);
    if (it != pages_.end() && it->second) return it->second;
    plat::Display& d = deps_.platform.display();
    auto* g = d.newGroup(view_);
    g->id = QStringLiteral("page_") + code;
    auto* bg = d.newRect(g, d.contentWidth() / 2, d.contentHeight() / 2, d.contentWidth(), d.contentHeight());
    bg->setFillColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
    // Stored before the content is built, because buildHomeStub fetches its group from pages_ and
    // would otherwise get null.
    pages_[code] = g;
    // A page supplied through the shared state wins, even for home. Without one, home gets the
    // menu and any other page just its title.
    AppState::HostedPage* hosted = deps_.state.hostedPage(code);
    if (hosted && hosted->build) {
        hosted->build(*g);
    } else if (code == QLatin1String("HS")) {
        buildHomeStub();
    } else {
        auto* t = d.newText(g, pageTitle(code), d.contentCenterX(), d.contentHeight() * 0.4,
                            deps_.layout.fontName, 22);
        t->id = QStringLiteral("pageTitle_") + code;
    }
    // Keep the bars above every page.
    if (topBar_) topBar_->toFront();
    if (bottomBar_) bottomBar_->toFront();
    return g;
}

// Lays out one tappable row for each entry of kMenuRows. The rectangle is 10 lower than rowH and
// the step is 1.1 times the rectangle: with rowH 55 it is 45 high and the rows lie 49.5 apart.
void ChartScreen::buildHomeStub() {
    plat::Display& d = deps_.platform.display();
    plat::Group* g = pages_[QStringLiteral("HS")];
    const double W = d.contentWidth();
    const double rowH = deps_.layout.isiPad ? 45 : 55;
    double y = deps_.layout.topBarHeight + 25 + d.contentHeight() * 0.02 + rowH / 2;
    for (const MenuRow& row : kMenuRows) {
        auto* area = d.newRoundedRect(g, W / 2, y, W - 20, rowH - 10, 4);
        area->setFillColor(1, 1, 1, 0.06);
        // Blanks are dropped from the label, so "Brain Train" gives the id "menu_BrainTrain". The
        // entry is found by its label here and below, so renaming a row changes its id, and
        // renaming "Assessment" also loses its special handling.
        area->id = QStringLiteral("menu_") + QString::fromLatin1(row.label).remove(QLatin1Char(' '));
        auto* label = d.newText(g, QString::fromLatin1(row.label), 0, y, deps_.layout.fontName, 20);
        label->setAnchor(0, 0.5);
        label->setX(30);
        const QString code = QString::fromLatin1(row.code);
        const bool assessment = QLatin1String(row.label) == QLatin1String("Assessment");
        // Takes copies of code and assessment, since it runs on a later tap when the loop
        // variables are gone.
        auto open = [this, code, assessment] {
            if (code.isEmpty()) {
                // The assessment entry ends a running session first, silently.
                if (assessment) stopSession(true);
                if (deps_.toolkit) deps_.toolkit->toast(QStringLiteral("Not Available Yet"));
                return;
            }
            // Cleared before the delayed switch, so that changeScreen does not take cognitive mode
            // for an assessment and does bring back the user's own pattern.
            deps_.state.isCognitiveMode = false;
            scope_.performWithDelay(100, [this, code] { changeScreen(code); });
        };
        area->addTapListener([open](plat::TapEvent&) {
            open();
            return true;
        });
        y += 1.1 * (rowH - 10);
    }
}

// Switches pages in a fixed order: pattern, leaving the old page, the shared page code, the bars'
// defaults, the new page, the trend strip, then the entry hooks. Calling it with the page already
// shown runs the whole path, so a hosted page gets hide and then show.
void ChartScreen::changeScreen(const QString& code) {
    AppState& st = deps_.state;
    // Unknown codes stop here, before any state has changed.
    if (pageTitle(code).isEmpty()) return;
    // Taken once at the start, so the pattern, the tone and the page time below all follow the
    // same answer.
    const bool inAssessment = st.isAssessment || st.isCognitiveMode;
    // 1. Outside an assessment the user's own pattern comes back.
    if (!inAssessment) {
        // If the file cannot be loaded, the pattern in the shared state stays and is the one
        // stored and shown.
        if (auto last = pattern::loadFile(deps_.platform.storage(), QString::fromLatin1(pattern::kLastUserModeFile)))
            st.currentPattern = *last;
        deps_.patterns.saveCurrentPattern(st.currentPattern);
        updatePatternText(st.currentPattern.name);
        updateAverageLine();
        // The slider is moved only while the headband is connected.
        if (deps_.orvell.isORVConnected) setSkillLevelSlider(st.currentPattern.baseLine);
    }
    // Within an assessment the tone marks entry to a page, except for the pillars and home pages.
    if (inAssessment && code != QLatin1String("PT") && code != QLatin1String("HS")) playCueTone();
    st.currentDate = deps_.platform.scheduler().date(QStringLiteral("%y%m%d_%H%M%S"));
    const bool headbandOn = deps_.settings.getBool(QStringLiteral("orvellEnabled"), true);

    // Hidden first and then left to applySettingsButtonState; the last line of this method may
    // hide it once more when the headband is switched off.
    if (pageSettingBtn_) pageSettingBtn_->setVisible(false);
    applySettingsButtonState();

    // Leave the current page.
    const QString from = st.curScreen;
    if (from == QLatin1String("CT")) {
        if (views_) views_->pageShown(false);
        if (chartGroup_) {
            // Moved two screen widths to the left as well as hidden; both are undone when "CT" is
            // entered.
            chartGroup_->setX(-2 * deps_.platform.display().contentWidth());
            chartGroup_->setVisible(false);
        }
    } else if (auto it = pages_.find(from); it != pages_.end() && it->second) {
        // The study page is left while curScreen still names it and its group is still visible;
        // the hosted hide follows, and the group itself goes last.
        if (from == QLatin1String("BS")) leaveStudyPage();
        if (AppState::HostedPage* hosted = st.hostedPage(from); hosted && hosted->hide) hosted->hide();
        it->second->setVisible(false);
    }

    // Set between leaving and entering: the leave steps above still see the old page, while page
    // building and the show hooks below see the new one.
    st.curScreen = code;
    // Set before the help icon is placed, because the icon's position depends on the width of the
    // new title.
    if (title_) title_->setText(pageTitle(code));
    if (topBar_ && title_)
        if (auto* help = topBar_->findById(QStringLiteral("pillarsHelp"), false)) {
            help->setX(title_->x() + title_->width() + 20);
            help->setVisible(code != QLatin1String("BS"));
        }
    // From here to the start sprite are defaults for any page; the branches below change what
    // differs, so a new page need state only its exceptions.
    if (homeBtn_) homeBtn_->setVisible(true);
    if (lockBtn_) lockBtn_->setVisible(false);
    if (leftArrow_) leftArrow_->setVisible(false);
    if (rightArrow_) rightArrow_->setVisible(false);
    if (startSprite_) startSprite_->setVisible(true);
    // Only ever disables: with the headband switched on, the button keeps the state it had.
    if (!headbandOn) setStartButtonEnabled(false);

    // On a first visit this builds the page, which also raises the bars above it.
    plat::Group* page = pageGroup(code);
    if (code == QLatin1String("CT")) {
        chartGroup_->setX(0);
        chartGroup_->setVisible(true);
        if (lockBtn_) lockBtn_->setVisible(true);
        if (leftArrow_) leftArrow_->setVisible(true);
        if (rightArrow_) rightArrow_->setVisible(true);
        // Touching the average is held off for the first second after the page appears.
        canTouchAvg_ = false;
        scope_.performWithDelay(1000, [this] { canTouchAvg_ = true; });
        // Notes the session second at which the page was opened, for runs inside an assessment.
        if (inAssessment) scores_.openPageTime = scores_.sessionTimeCounter;
        if (views_) views_->pageShown(true);
    } else {
        page->setVisible(true);
        if (code == QLatin1String("HS")) {
            if (startSprite_) startSprite_->setVisible(false);
            // The home page brings up the headband link, once per run.
            if (!headbandLinkOpened_) {
                // Set before the call, so a switch to home from inside initOrvell could not open
                // the link a second time.
                headbandLinkOpened_ = true;
                deps_.orvell.initOrvell(0);
            }
        } else {
            // The arrows follow the ends of the page row: "PT" has no left arrow, "MT" no right
            // one, "BS" neither, while "DT" and "BT" have both.
            const bool left = code != QLatin1String("PT") && code != QLatin1String("BS");
            const bool right = code != QLatin1String("MT") && code != QLatin1String("BS");
            if (leftArrow_) leftArrow_->setVisible(left);
            if (rightArrow_) rightArrow_->setVisible(right);
        }
    }
    // After the page is shown, because the strip is inserted into its group; the top bar is raised
    // afterwards.
    placeTrendStrip(code, headbandOn);
    if (topBar_) topBar_->toFront();
    if (bottomBar_) {
        // While an assessment holds, the bottom bar is left exactly as it is. Cognitive mode stops
        // holding once it is finishing, whereas isAssessment holds regardless.
        const bool assessmentHolds = st.isAssessment || (st.isCognitiveMode && !st.finishingCognitiveMode);
        if (!assessmentHolds) {
            // An open form keeps the bar hidden, and then it is not raised either.
            bottomBar_->setVisible(!st.formShowing);
            if (!st.formShowing) bottomBar_->toFront();
        }
    }
    // The start-help bubble: renewed on the training pages, removed at home.
    if (code == QLatin1String("HS")) {
        removeStartStopHelp();
    } else if (code != QLatin1String("BS")) {
        // Removed before it is shown, so moving between training pages does not stack two bubbles.
        // On the study page neither call is made.
        removeStartStopHelp();
        showStartStopHelp();
    }
    if (code == QLatin1String("BS")) enterStudyPage();
    // The show hook runs after the bars, the strip and curScreen are settled, so the page can rely
    // on them or override them.
    if (AppState::HostedPage* hosted = st.hostedPage(code); hosted && hosted->show) hosted->show();
    // Repeated at the end because steps in between may have shown the button; without the headband
    // only the breathing page may keep it.
    if (pageSettingBtn_ && !headbandOn && code != QLatin1String("BT")) pageSettingBtn_->setVisible(false);
}

// The one trend strip goes with the training pages: on the chart page under
// the score box, on "DT", "BT" and "MT" 5 under the top bar; elsewhere hidden.
void ChartScreen::placeTrendStrip(const QString& code, bool headbandOn) {
    if (!trendBarGroup_) return;
    const bool carried = code == QLatin1String("CT") || code == QLatin1String("DT") || code == QLatin1String("BT") ||
                         code == QLatin1String("MT");
    plat::Group* page = carried ? pageGroup(code) : nullptr;
    if (!page) {
        trendBarGroup_->setVisible(false);
        return;
    }
    // Inserting moves the group to the new page, so there is one strip and not a copy for each
    // page. On the same page it is only raised above its siblings.
    if (trendBarGroup_->parentGroup() != page) page->insert(trendBarGroup_);
    else trendBarGroup_->toFront();
    const double top =
        code == QLatin1String("CT") && trendBar_ ? trendBar_->chartPageY : deps_.layout.topBarHeight + 5;
    const QRectF bounds = trendBarGroup_->contentBounds();
    // Shifts by the gap between the wanted and the present top edge, so the group's own origin
    // does not matter: a top at 60 that should be at 45 moves y by -15. Empty bounds have no
    // usable top edge, so the position is then kept.
    if (!bounds.isEmpty()) trendBarGroup_->setY(trendBarGroup_->y() + top - bounds.top());
    // Placed in either case but shown only with the headband switched on.
    trendBarGroup_->setVisible(headbandOn);
}

// From another page it goes home and closes the protocol popup if that is open; on the home page
// it ends cognitive mode and runs the user check again. While the screen is locked the button does
// nothing.
void ChartScreen::onHomeButton() {
    AppState& st = deps_.state;
    if (locked_) return;
    if (st.curScreen != QLatin1String("HS")) {
        plat::SceneManager& scenes = deps_.platform.scenes();
        // The reports history sits over the home page: it goes, and home shows.
        if (st.curScreen == QLatin1String("RT") && !scenes.getSceneName(QStringLiteral("overlay")).isEmpty())
            scenes.hideOverlay(false, {}, 0);
        changeScreen(QStringLiteral("HS"));
        // Asked after the switch, so the popup is still recognised by name when home is already
        // behind it. Its own dismiss is preferred; the plain hide is for when no popup object was
        // supplied.
        if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kProtocolOverlay)) {
            if (deps_.protocolPopup) {
                deps_.protocolPopup->dismiss();
            } else {
                scenes.hideOverlay();
                // The label goes back to "Default" only when no session is running, since a
                // running session still needs its own label.
                if (!isSampling()) label_ = QStringLiteral("Default");
            }
        }
    } else {
        st.isCognitiveMode = false;
        // On the home page: the administrator check and the user's mode again.
        if (st.checkUserMode) st.checkUserMode();
    }
}

// Mean length of the finished reward episodes, rounded to a whole number: 47 over 4 episodes is
// 11.75 before rounding. With no finished episode safeRatio gives 0, so there is no division by
// zero.
int ChartScreen::rewardTime() const {
    return int(utils::round(chart::safeRatio(scores_.episodeTotal, scores_.finishedEpisodes)));
}

// Reads the live fields at the moment of the call and changes nothing. "views" is an empty object
// until create has made the views, so it can be called at any time in the screen's life.
QJsonObject ChartScreen::dumpState() const {
    return {
        {"label", label_},
        {"curScreen", deps_.state.curScreen},
        {"isSampling", isSampling()},
        {"sessionTimeCounter", scores_.sessionTimeCounter},
        {"totalSessionTime", scores_.totalSessionTime},
        {"sessionDuration", scores_.sessionDuration},
        {"varRewardPercent", scores_.rewardPercent},
        {"BFV_Index_Percent", scores_.bfvIndexPercent},
        {"csvRows", scores_.csvRows},
        {"currentCsvFilefName", csvFile_},
        {"reportsMade", reportsMade_},
        {"startEnabled", startEnabled_},
        {"isScreeLock", locked_},
        {"yRange", yRange_},
        {"views", views_ ? views_->dumpState() : QJsonObject{}},
    };
}

} // namespace training
