#pragma once
// Pieces the two study sprint players share: the score gauge's ring and arc,
// and the sprint's poster (a picture of the app, or one downloaded once).
#include <QString>
#include <functional>

namespace plat {
class Display;
class Group;
class Image;
class Platform;
} // namespace plat

namespace study::studyPlayerParts {

// True for an http or https address.
bool isWeb(const QString& s);

// Clears g and draws a grey ring of radius 60 with, from the top clockwise,
// a green arc of short segments up to v percent; returns the segments drawn.
int drawScoreArc(plat::Display& d, plat::Group& g, double v);

// The sprint's poster: a picture of the app goes to show at once (web false);
// a web address is downloaded into `file` of the documents folder, once (a
// copy there is used as it is), and shown when it arrived (web true). An
// empty poster shows nothing. Returns the download's request id, or 0.
int fetchPoster(plat::Platform& p, const QString& poster, const QString& file,
                std::function<void(const QString& path, bool web)> show);

// Places a poster in the screen's middle; a downloaded one keeps its own
// size, made smaller to fit 70 % of the screen's height (never larger).
void placePoster(plat::Display& d, plat::Image& img, bool web);

} // namespace study::studyPlayerParts
