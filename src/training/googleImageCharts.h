#pragma once
// The chart-image client: a caller describes a chart (kind, data, colours,
// axes, size), the client writes that description as the query of a
// chart-image service's URL, downloads the PNG the service answers with into
// a file of the documents folder and reports the outcome to the request's
// own callback. The client draws nothing; the caller shows the file.
//
// The service's base address is the deployment setting `chartImageUrl`
// (plain HTTP, path "/chart"; the query follows a "?"). Without it no request
// is sent and every chart reports a failure.
//
// A chart counts as loaded only when the reply came with a 2xx status and
// its body is a whole PNG picture: the body goes to a staging file beside
// the target first and replaces the target only then. An error status, a
// body that is no PNG (an error page, a cut reply), a network failure or the
// time-out (on the app's scheduler) reports a failure with no file name, and
// the target stays as it was. Nothing is retried. Several requests may be in
// flight at once; each reports once, to its own callback, unless the client
// goes first (then none reports).
#include "platform/scope.h"

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace plat {
class Http;
class Storage;
struct HttpEvent;
} // namespace plat

namespace training {

// The outcome of one chart download.
struct ChartImageEvent {
    bool isError = false;
    int status = -1;          // the reply's HTTP status; -1 when none came
    // The saved file's name in the documents folder; empty when the chart
    // did not load (callers take a missing name as a failure).
    QString response;
    QString errorMessage;     // why it failed: "timeout", "status 503", "not a PNG image", ...
    QString file;             // the file the request was for
};
using ChartImageListener = std::function<void(const ChartImageEvent&)>;

// The description of one chart. Every option is optional; the defaults are
// those written here, or, where they depend on the kind, those named.
struct ChartImageOptions {
    QString type;                          // "qr", "pie", "line", "bar", "gom" (meter), "scatter"
    QString file;                          // the file in the documents folder that receives the image
    ChartImageListener callBacklistener;
    std::optional<QString> mode;           // default "2d" for pie, "standard" for line, bar and scatter
    int width = 200;
    std::optional<int> height;             // default: the width
    QString title;
    QString titleColour = QStringLiteral("000000");
    std::optional<double> titleFontSize;   // default 11.5, 12 for line
    QString data;                          // the service's data notation; for qr the text of the code
    QString dataColours = QStringLiteral("0000FF");
    QString dataStyle;                     // line styles (line, bar, scatter)
    QString arrowParams;                   // needle style (gom)
    double scaleMin = 0, scaleMax = 100;   // pie and gom
    QString autoRange;                     // line, bar and scatter
    QString legend;
    QString legendPosition = QStringLiteral("r");
    QString legendStyle;
    std::optional<std::pair<double, double>> legendSize;   // width and height appended to the labels
    QString labels;
    double radians = 1;
    std::vector<double> margins{0, 0, 0, 0};
    QString marginsText;                   // a margins text (line) in place of the four numbers
    QString markers;
    QString grid;
    QString barDims = QStringLiteral("r,5,2.1");
    QString axis, axisLabels, axisLabelPositions, axisRange;
    QString axisLabelRotation;             // bar
    std::optional<QString> transparency;   // default "a,s,000000", "a,s,FFFFFF" for line
    QString background = QStringLiteral("bg,s,FFFFFF");
    QString errorCorrectionLevel = QStringLiteral("L");   // qr
    int margin = 4;                                       // qr quiet zone
    QString encoding = QStringLiteral("UTF-8");           // qr output encoding
};

// What a builder made of the options: the options with every default
// filled in, the type code (empty for a mode outside the table), the file
// and the URL (empty when there is no type code).
struct ChartImageRequest {
    ChartImageOptions options;
    QString type;
    QString filename;
    QString url;
    bool sent = false;   // a download was started (or, without a base address, refused)
};

class GoogleImageCharts {
public:
    static constexpr const char* kBaseUrlKey = "chartImageUrl";
    static constexpr const char* kAxisTickLengths = "0,5|1,5";   // chxtc of a line chart
    static constexpr const char* kStagingSuffix = ".download";

    struct Deps {
        plat::Http& http;
        plat::Storage& storage;       // the documents folder
        plat::Scheduler& scheduler;
        QString baseUrl;              // the setting chartImageUrl; empty: no requests
        double timeoutSeconds = 30;
    };
    explicit GoogleImageCharts(Deps deps);
    ~GoogleImageCharts();   // drops the requests in flight without calling back
    GoogleImageCharts(const GoogleImageCharts&) = delete;
    GoogleImageCharts& operator=(const GoogleImageCharts&) = delete;

    // Dispatches on `type` to the builder of that kind; any other type sends
    // nothing and returns nothing.
    std::optional<ChartImageRequest> newChart(const ChartImageOptions& options);
    // One builder per kind: each resolves the options, builds the URL and,
    // when there is a type code, downloads the chart.
    ChartImageRequest newQR(const ChartImageOptions& options);
    ChartImageRequest newPie(const ChartImageOptions& options);
    ChartImageRequest newLine(const ChartImageOptions& options);
    ChartImageRequest newBar(const ChartImageOptions& options);
    ChartImageRequest newScatter(const ChartImageOptions& options);
    ChartImageRequest newGom(const ChartImageOptions& options);

    // The request a builder would make, without sending anything.
    static ChartImageRequest build(const QString& baseUrl, const ChartImageOptions& options);
    // The type code of a kind and mode ("lc" for a standard line chart);
    // empty outside the table.
    static QString typeCode(const QString& type, const QString& mode);
    // A value as the query carries it: line feeds as CR LF, every byte other
    // than an ASCII letter, digit or space as %XX, spaces as "+".
    static QString encode(const QString& value);

    int pendingCount() const { return static_cast<int>(pending_.size()); }
    const QString& baseUrl() const { return deps_.baseUrl; }

private:
    ChartImageRequest send(const ChartImageOptions& options);
    void finish(int requestId, const ChartImageRequest& request, const plat::HttpEvent& reply);
    void fail(const ChartImageRequest& request, int status, const QString& why);

    Deps deps_;
    std::set<int> pending_;
    plat::Scope scope_;   // the deferred reports of requests that could not be sent
};

} // namespace training
