/*
 * Turns a set of chart options into a GET address, downloads the picture and stores it in the
 * documents folder. Options flow through resolved, typeCode and build into an address, which send
 * hands to the HTTP layer; the reply comes back to finish. The download lands under a staging name
 * and takes its final name only after finish has checked it. Failures from send and finish meet in
 * fail, which logs them and tells the listener later. The set of pending request ids links send,
 * finish and the destructor.
 */
#include "training/googleImageCharts.h"

#include "platform/http.h"
#include "platform/image_tools.h"
#include "platform/storage.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStringList>
#include <cmath>

Q_LOGGING_CATEGORY(lcChartImages, "solvane.chartImages")

namespace training {

namespace {

const QString kBar = QStringLiteral("|");

// Plain decimal text; whole numbers without a decimal point.
QString num(double v) {
    // The 1e15 bound keeps the cast within qint64's range; NaN and infinity skip this branch
    // because casting them is undefined.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    // The zero-stripping loop stops at the point, so zeros of the whole part survive: 1e15 goes
    // from "1000000000000000." to "1000000000000000", and 11.5 stays "11.5".
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// Collects key=value pairs in call order; build joins them with "&". A value added with encoded
// false enters the address unchanged, so it has to be URL-ready already.
struct Query {
    QStringList parts;
    void add(const char* key, const QString& value, bool encoded) {
        parts << QString::fromLatin1(key) + QLatin1Char('=') + (encoded ? GoogleImageCharts::encode(value) : value);
    }
};

// Judges the name by its text after "." and ".." steps are folded: "a/../b.png" becomes "b.png"
// and passes, "a/../../b.png" becomes "../b.png" and is refused. Empty and absolute names are
// refused too.
bool isFileNameInside(const QString& name) {
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return false;
    const QString clean = QDir::cleanPath(name);
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

// Works on its own copy and fills only what the caller left unset. Afterwards mode, height, title
// size and transparency all hold a value, which build relies on when it dereferences them
// unchecked. A mode set to an empty string counts as set and is kept.
ChartImageOptions resolved(ChartImageOptions o) {
    const QString& t = o.type;
    const bool line = t == QLatin1String("line");
    if (!o.mode) {
        if (t == QLatin1String("pie")) o.mode = QStringLiteral("2d");
        else if (line || t == QLatin1String("bar") || t == QLatin1String("scatter")) o.mode = QStringLiteral("standard");
        else o.mode = QString();
    }
    // A missing height gives a square picture: width 300 yields 300x300.
    if (!o.height) o.height = o.width;
    if (!o.titleFontSize) o.titleFontSize = line ? 12 : 11.5;
    if (!o.transparency) o.transparency = line ? QStringLiteral("a,s,FFFFFF") : QStringLiteral("a,s,000000");
    return o;
}

// A ready-made margins text wins over the number list; otherwise 10 and 20.5 become "10,20.5".
QString marginsOf(const ChartImageOptions& o) {
    if (!o.marginsText.isEmpty()) return o.marginsText;
    QStringList m;
    for (double v : o.margins) m << num(v);
    return m.join(QLatin1Char(','));
}

// The legend size rides behind the labels after one more bar: labels "A|B" with size 50 by 20 give
// "A|B|50,20".
QString labelsOf(const ChartImageOptions& o) {
    if (!o.legendSize) return o.labels;
    return o.labels + kBar + num(o.legendSize->first) + QLatin1Char(',') + num(o.legendSize->second);
}

} // namespace

// Trailing question marks are cut because build adds its own. The scheduler is read from deps_,
// not from the moved-from parameter, so deps_ must be declared before scope_ in the class.
GoogleImageCharts::GoogleImageCharts(Deps deps) : deps_(std::move(deps)), scope_(deps_.scheduler) {
    while (deps_.baseUrl.endsWith(QLatin1Char('?'))) deps_.baseUrl.chop(1);
}

// The reply callbacks hold a bare this pointer, so requests still in flight are cancelled before
// the object goes away.
GoogleImageCharts::~GoogleImageCharts() {
    for (int id : pending_) deps_.http.cancel(id);
}

// Form-style encoding by UTF-8 byte: letters and digits stay, a space becomes "+", everything else
// a percent code, even "." and "-". So "a b|c" gives "a+b%7Cc", and a newline gives "%0D%0A".
QString GoogleImageCharts::encode(const QString& value) {
    QString text = value;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    static const char* hex = "0123456789ABCDEF";
    for (char ch : bytes) {
        // Without the unsigned cast, a byte above 127 could be negative where char is signed, and
        // the shift below would index before the hex table.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += QLatin1Char(char(c));
        else if (c == ' ') out += QLatin1Char('+');
        else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

// An empty result means the type and mode do not go together, which stops build and send. The mode
// is ignored for "qr" and "gom"; "spark" and "xy" give the same code for line, bar and scatter.
QString GoogleImageCharts::typeCode(const QString& type, const QString& mode) {
    if (type == QLatin1String("qr")) return QStringLiteral("qr");
    if (type == QLatin1String("gom")) return QStringLiteral("gom");
    if (type == QLatin1String("pie")) {
        if (mode == QLatin1String("2d")) return QStringLiteral("p");
        if (mode == QLatin1String("3d")) return QStringLiteral("p3");
        if (mode == QLatin1String("concentric")) return QStringLiteral("pc");
        return {};
    }
    if (type == QLatin1String("line") || type == QLatin1String("bar") || type == QLatin1String("scatter")) {
        if (mode == QLatin1String("spark")) return QStringLiteral("ls");
        if (mode == QLatin1String("xy")) return QStringLiteral("lxy");
        if (mode != QLatin1String("standard")) return {};
        if (type == QLatin1String("line")) return QStringLiteral("lc");
        if (type == QLatin1String("bar")) return QStringLiteral("bvo");
        return QStringLiteral("s");
    }
    return {};
}

// Makes the request without sending it. The resolved options travel inside the result, so finish
// and fail find the listener there.
ChartImageRequest GoogleImageCharts::build(const QString& baseUrl, const ChartImageOptions& options) {
    ChartImageRequest r;
    r.options = resolved(options);
    const ChartImageOptions& o = r.options;
    r.type = typeCode(o.type, *o.mode);
    r.filename = o.file;
    // The address stays empty here, and send takes that as its sign to stop.
    if (r.type.isEmpty()) return r;

    const QString& t = o.type;
    const bool pieOrGom = t == QLatin1String("pie") || t == QLatin1String("gom");
    // Each lambda below appends one parameter, so the branches further down decide both which
    // parameters a type gets and their order.
    Query q;
    auto chf = [&] { q.add("chf", *o.transparency + kBar + o.background, true); };
    auto chs = [&] { q.add("chs", num(o.width) + QLatin1Char('x') + num(*o.height), false); };
    auto cht = [&] { q.add("cht", r.type, false); };
    auto chco = [&] { q.add("chco", o.dataColours, true); };
    // Pie and gom send their numeric bounds, such as "0,100"; the other types send the autoRange
    // text.
    auto chds = [&] {
        q.add("chds", pieOrGom ? num(o.scaleMin) + QLatin1Char(',') + num(o.scaleMax) : o.autoRange, true);
    };
    auto chd = [&] { q.add("chd", o.data, true); };
    auto chdl = [&] { q.add("chdl", o.legend, true); };
    auto chdlp = [&] { q.add("chdlp", o.legendPosition, !pieOrGom); };
    auto chdls = [&] { q.add("chdls", o.legendStyle, false); };
    auto chp = [&] { q.add("chp", num(o.radians), false); };
    auto chg = [&] { q.add("chg", o.grid, true); };
    auto chm = [&] { q.add("chm", o.markers, true); };
    auto chls = [&] { q.add("chls", t == QLatin1String("gom") ? o.arrowParams : o.dataStyle, true); };
    auto chtt = [&] { q.add("chtt", o.title, true); };
    auto chts = [&] { q.add("chts", o.titleColour + QLatin1Char(',') + num(*o.titleFontSize), true); };
    auto chma = [&] { q.add("chma", marginsOf(o), true); };
    auto chxt = [&] { q.add("chxt", o.axis, t != QLatin1String("line")); };
    auto chxl = [&] { q.add("chxl", o.axisLabels, true); };
    auto chxp = [&] { q.add("chxp", o.axisLabelPositions, true); };
    auto chxr = [&] { q.add("chxr", o.axisRange, true); };
    auto chbh = [&] { q.add("chbh", o.barDims, true); };
    // A QR code carries its content in this parameter, so it takes the data instead of the labels.
    auto chl = [&] { q.add("chl", t == QLatin1String("qr") ? o.data : labelsOf(o), true); };

    if (t == QLatin1String("qr")) {
        chf(), chs(), cht();
        q.add("chld", o.errorCorrectionLevel + kBar + num(o.margin), true);
        chl();
        q.add("choe", o.encoding, false);
    } else if (t == QLatin1String("pie")) {
        chf(), chs(), cht(), chco(), chds(), chd(), chdl(), chdlp(), chdls(), chp(), chtt(), chts(), chma(), chl();
    } else if (t == QLatin1String("line")) {
        chf(), chs(), cht(), chco(), chd(), chds(), chdl(), chdls(), chdlp(), chg(), chm(), chls(), chts(), chma(),
            chtt();
        q.add("chxtc", QString::fromLatin1(kAxisTickLengths), true);
        // The commas make the four calls one statement, so the condition governs them all. A line
        // chart without axis labels sends its plain labels instead.
        if (!o.axisLabels.isEmpty()) chxt(), chxl(), chxp(), chxr();
        else chl();
    } else if (t == QLatin1String("bar") || t == QLatin1String("scatter")) {
        chf(), chs(), cht(), chco(), chd(), chds(), chdl(), chdlp(), chg(), chm(), chls(), chts(), chma(), chtt(),
            chxt(), chxr(), chxl(), chbh(), chxp();
        if (t == QLatin1String("bar")) q.add("chlps", o.axisLabelRotation, true);
    } else if (t == QLatin1String("gom")) {
        chf(), chs(), cht(), chco(), chds(), chd(), chdl(), chdlp(), chdls(), chp(), chls(), chtt(), chts(), chma(),
            chl();
    }
    r.url = baseUrl + QLatin1Char('?') + q.parts.join(QLatin1Char('&'));
    return r;
}

// An unknown type returns nullopt: nothing is sent and the listener is not called.
std::optional<ChartImageRequest> GoogleImageCharts::newChart(const ChartImageOptions& options) {
    const QString& t = options.type;
    if (t == QLatin1String("qr")) return newQR(options);
    if (t == QLatin1String("pie")) return newPie(options);
    if (t == QLatin1String("line")) return newLine(options);
    if (t == QLatin1String("bar")) return newBar(options);
    if (t == QLatin1String("scatter")) return newScatter(options);
    if (t == QLatin1String("gom")) return newGom(options);
    return std::nullopt;
}

// These six differ in name only; the chart drawn follows options.type, so newPie with type "bar"
// requests a bar chart.
ChartImageRequest GoogleImageCharts::newQR(const ChartImageOptions& o) { return send(o); }
ChartImageRequest GoogleImageCharts::newPie(const ChartImageOptions& o) { return send(o); }
ChartImageRequest GoogleImageCharts::newLine(const ChartImageOptions& o) { return send(o); }
ChartImageRequest GoogleImageCharts::newBar(const ChartImageOptions& o) { return send(o); }
ChartImageRequest GoogleImageCharts::newScatter(const ChartImageOptions& o) { return send(o); }
ChartImageRequest GoogleImageCharts::newGom(const ChartImageOptions& o) { return send(o); }

ChartImageRequest GoogleImageCharts::send(const ChartImageOptions& options) {
    ChartImageRequest r = build(deps_.baseUrl, options);
    if (r.url.isEmpty()) return r;   // a mode outside the table: nothing is sent
    // Set before the two checks below, so a request refused there also counts as sent, and its
    // listener hears of the failure through fail.
    r.sent = true;
    // An empty base needs its own test, since build still returns a non-empty address starting
    // with "?".
    if (deps_.baseUrl.isEmpty()) {
        fail(r, -1, QStringLiteral("no chart-image address configured"));
        return r;
    }
    if (!isFileNameInside(r.filename)) {
        fail(r, -1, QStringLiteral("the file name must lie inside the documents folder"));
        return r;
    }
    plat::HttpOptions http;
    http.timeoutSeconds = deps_.timeoutSeconds;
    http.response = plat::HttpDownload{.filename = r.filename + QLatin1String(kStagingSuffix),
                                       .baseDirectory = deps_.storage.folder(plat::Folder::Documents)};
    // The id exists only once request has returned, after the callback was made; the shared
    // integer lets the callback read it later.
    auto id = std::make_shared<int>(0);
    *id = deps_.http.request(
        r.url, QStringLiteral("GET"), [this, r, id](const plat::HttpEvent& reply) { finish(*id, r, reply); },
        std::move(http));
    pending_.insert(*id);
    return r;
}

// Checks run from transport error to HTTP status to picture content. Each failure removes the
// staging file before reporting, so no rejected download is left under that name.
void GoogleImageCharts::finish(int requestId, const ChartImageRequest& r, const plat::HttpEvent& reply) {
    pending_.erase(requestId);
    const QString staging = r.filename + QLatin1String(kStagingSuffix);
    if (reply.isError) {
        deps_.storage.remove(staging);
        fail(r, reply.status, reply.errorMessage.isEmpty() ? QStringLiteral("network failure") : reply.errorMessage);
        return;
    }
    // An error page also arrives as a downloaded file, so a 404 has to be caught here and its body
    // removed.
    if (reply.status < 200 || reply.status > 299) {
        deps_.storage.remove(staging);
        fail(r, reply.status, QStringLiteral("status %1").arg(reply.status));
        return;
    }
    // A chart is a PNG: its signature first, then the whole picture decoded.
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    const std::optional<QByteArray> bytes = deps_.storage.readBytes(staging);
    // Ordered by cost: the file must be readable, then carry the signature, and only then is it
    // decoded, which catches data that merely starts like a PNG.
    if (!bytes || !bytes->startsWith(kPngSignature) || plat::Picture::decode(*bytes, "PNG").isNull()) {
        deps_.storage.remove(staging);
        fail(r, reply.status, QStringLiteral("not a PNG image"));
        return;
    }
    if (!deps_.storage.rename(staging, r.filename)) {
        deps_.storage.remove(staging);
        fail(r, reply.status, QStringLiteral("the image could not be saved"));
        return;
    }
    ChartImageEvent ev;
    ev.status = reply.status;
    ev.response = r.filename;
    ev.file = r.filename;
    // On success the listener runs directly within the reply, unlike in fail, and no member is
    // touched after it.
    if (r.options.callBacklistener) r.options.callBacklistener(ev);
}

// Status is -1 when send refused the request itself, otherwise the one from the reply.
void GoogleImageCharts::fail(const ChartImageRequest& r, int status, const QString& why) {
    // The address is a deployment setting: only the file and the reason are logged.
    qCWarning(lcChartImages).noquote() << "chart image" << r.filename << "did not load:" << why;
    ChartImageEvent ev;
    ev.isError = true;
    ev.status = status;
    ev.errorMessage = why;
    ev.file = r.filename;
    const ChartImageListener cb = r.options.callBacklistener;
    if (!cb) return;
    // Deferred so that, for a refusal inside send, the caller can get its return value before the
    // listener runs. The listener and event are copied because r may be gone by then.
    scope_.later([cb, ev] { cb(ev); });
}

} // namespace training
