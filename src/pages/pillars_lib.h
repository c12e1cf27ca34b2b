#pragma once
// The lifestyle pillars page, page "PT" of the main screen ("Lifestyle
// Pillars"): six ratings from 1 to 10 (mood, nutrition, rest, brain train,
// fitness, environment), every saved entry kept in "pillarsTbl.json", and
// the five newest shown as stacked bars, newest at the left.
//
// A Save always goes to the legacy pillars call (which outside assessments
// may ask for a note and tells the outcome). In assessment mode it also
// puts the entry into the blob store under "<GUID>.pillarsData.json",
// uploads its two-line CSV file to the user's folder of the file store and
// continues the assessment run. A failed blob write is recorded in the
// error log and told to the user in a toast; it never passes as success.
//
// The main screen hosts the page: the page is built anew at every showing
// (all ratings at 5, Save inactive) and closed when another page is chosen.
#include "core/AppState.h"
#include "core/utils.h"
#include "platform/platform.h"
#include "platform/scope.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class AppStrings;
class SettingsData;
namespace tavrik {
class TavrikLib;
class Slider;
}
namespace cloud {
class serverAzureFile;
class dropboxapi;
}
namespace server {
class serverPillars;
}

namespace pages {

class PillarsLib {
public:
    static constexpr const char* kTableFile = "pillarsTbl.json";
    static constexpr int kAssessHintMs = 5000;
    struct Pillar {
        const char* label;     // the row label
        const char* field;     // the entry's field
        const char* column;    // the CSV column
        const char* colour;    // the chart colour
    };
    static constexpr Pillar kPillars[6] = {
        {"MOOD", "mood", "Mood", "007FFF"},           {"NUTRITION", "nutrition", "Nutrition", "FF452C"},
        {"REST", "rest", "Rest", "FF8D10"},           {"BRAIN TRAIN", "practice", "Brain Train", "1EC949"},
        {"FITNESS", "fitness", "Fitness", "945BFF"},  {"ENVIRONMENT", "environment", "Environment", "51C9FA"},
    };
    struct Layout {
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPad = false;
    };
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        SettingsData& settings;                  // user_id, userName
        const AppStrings& strings;
        server::serverPillars& serverPillars;
        cloud::serverAzureFile& blobStore;
        cloud::dropboxapi& fileStore;
        std::function<utils::CloudDeps()> cloudDeps;   // the error log and the user folder
        tavrik::TavrikLib* toolkit = nullptr;
        Layout layout = {};
    };
    explicit PillarsLib(Deps deps);
    ~PillarsLib();
    PillarsLib(const PillarsLib&) = delete;
    PillarsLib& operator=(const PillarsLib&) = delete;

    // Builds the page into the host group (a page left open first goes).
    void new_(plat::Group& host);
    void open(plat::Group& host) { new_(host); }
    // Removes the page with everything in it (chart, help bubble, hint).
    void close();
    bool isOpen() const { return page_ != nullptr; }
    // Rebuilds the chart from the file.
    void CreateChart();
    void showRatingHelpPopup();
    void closeRatingHelpPopup();

    // --- the rows (the sliders' events come here) ---
    void onSliderEvent(int row, const QString& phase, int value);
    // Save's touch phases ("began", "cancelled", "ended").
    void onSaveTouch(const QString& phase);

    // --- what tests look at ---
    const std::array<QString, 6>& ratings() const { return ratings_; }
    QString shownRating(int row) const;
    bool isArmed() const { return armed_; }
    bool isSaveActive() const { return saveActive_; }
    int total() const { return total_; }
    bool isHelpOpen() const { return helpBubble_ != nullptr; }
    bool hintPending() const;
    tavrik::Slider* slider(int row) const { return sliders_[row]; }
    plat::Group* chart() const { return chart_; }

    // --- rules ---
    // ceil(value / 10), 0 counting as 1: 1..10.
    static int ratingFor(int sliderValue);
    static QString csvHeader();
    // The stored list: the file's array, or an empty list when it is
    // missing; an unreadable file is kept aside and a new list started in
    // its place (nothing when it could not be kept aside).
    static std::optional<QJsonArray> loadTable(plat::Storage& storage);

    // The display facts once the start-up has settled the device class.
    void setLayout(Layout layout) { deps_.layout = std::move(layout); }

private:
    void save();
    void drawChart(const QJsonArray& newestFirst);
    void cancelHint();
    void showAssessHint();
    bool inAssessment() const { return deps_.state.isAssessment || deps_.state.isCognitiveMode; }

    Deps deps_;
    QPointer<plat::Group> host_;
    QPointer<plat::Group> page_;
    QPointer<plat::Group> chart_;
    QPointer<plat::Group> helpBubble_;
    QPointer<plat::Group> saveBtn_;
    QPointer<plat::Rect> saveBg_;
    QPointer<plat::Text> totalTxt_;
    std::array<QPointer<plat::Text>, 6> ratingTxt_;
    std::array<tavrik::Slider*, 6> sliders_{};
    std::array<QString, 6> ratings_;
    bool armed_ = false;
    bool saveActive_ = false;
    int total_ = 30;
    double chartTop_ = 0;   // the chart stays below the rows and Save
    plat::TimerHandle hint_;
    std::vector<plat::HookHandle> hooks_;
    plat::Scope scope_{deps_.platform};
};

} // namespace pages
