#pragma once
// Pictures for the modules above the platform: screen captures they pass
// on, save or show, parts of a sheet, and mask pictures. The image type, its
// file formats and the pixel work stay here; the display (display.h) makes
// these from files and from what it shows.
#include <QByteArray>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class QImage;

namespace plat {

class Storage;

// A picture in memory. Copies share the pixels; nothing changes a picture
// once it is made.
class Picture {
public:
    Picture();
    explicit Picture(const QImage& image);
    bool isNull() const;
    int width() const;    // pixels
    int height() const;
    QSize size() const;
    // The part inside rect (pixels, rounded to whole pixels); null when the
    // picture is null.
    Picture part(const QRectF& rect) const;
    // The picture in a file format: "PNG", or "JPG" (no transparency: what
    // is transparent becomes black) with a quality from 0 to 100, -1 the
    // encoder's default. Empty when it cannot be encoded.
    QByteArray encode(const char* format, int quality = -1) const;
    // The picture a file's bytes hold in the given format ("PNG", "JPG");
    // null when they are not a whole, readable picture of that format
    // (bytes of another format are never read as one).
    static Picture decode(const QByteArray& bytes, const char* format);
    // The image itself, for the platform (and tests that read pixels).
    const QImage& image() const;

private:
    std::shared_ptr<const QImage> image_;
};

// A mask picture: its white part (grey above half) lets what it covers
// show, the rest hides it. Its outline is in the picture's pixels with the
// origin at the picture's centre, which lies on the masked group's origin.
class Mask {
public:
    explicit Mask(const Picture& picture);
    bool isEmpty() const { return outline_.isEmpty(); }   // nothing white
    QSize size() const { return size_; }
    const QPainterPath& outline() const { return outline_; }

private:
    QSize size_;
    QPainterPath outline_;
};

// The desktop's photo album: a "Pictures" folder in the documents folder,
// each picture a PNG named "Solvane_<stamp>.png" ("_2", "_3" ... after the
// stamp when that name is taken). True when the picture was written.
bool saveToPhotoAlbum(Storage& storage, const Picture& picture, const QString& stamp);

} // namespace plat
