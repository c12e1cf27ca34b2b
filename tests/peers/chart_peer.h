#pragma once
// A local stand-in for the chart-image service on 127.0.0.1: GET /chart
// with a chart's description as the query answers with a PNG picture of it.
// Line charts are drawn (size chs, background chf, colours chco, series
// chd "t:a,b|c,d" on the scale chds, horizontal-bar markers chm), without
// any text; other kinds come back as a plain picture of their size.
//
// Faults on demand: the next N requests answer 200 with a body that is not
// a picture (an error page), or with a status of 500.
#include "peers/http_peer.h"

#include <QString>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace peers {

class ChartPeer {
public:
    enum class Fault { NotAnImage, ServerError };

    ChartPeer();
    bool start();
    void stop() { http_.stop(); }

    // The base address the app's setting chartImageUrl takes.
    QString url() const { return http_.url(QStringLiteral("/chart")); }

    void injectFault(Fault fault, int times = 1);

    // The requests' decoded queries, oldest first.
    std::vector<PeerRequest> requests() const { return http_.requests(); }
    int hits() const { return http_.hits("/chart"); }
    HttpPeer& http() { return http_; }

    // The picture the peer draws for a query (PNG bytes).
    static std::string draw(const std::map<std::string, std::string>& query);

private:
    HttpPeer http_;
    std::atomic<int> faultTimes_{0};
    std::atomic<int> fault_{0};
};

} // namespace peers
