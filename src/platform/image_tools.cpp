#include "platform/image_tools.h"

#include "platform/storage.h"

#include <QBitmap>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegion>
#include <QTransform>
#include <algorithm>

namespace plat {

namespace {

// Masks with fewer pixels than this along their longest side are traced
// enlarged, at most this many times.
constexpr int kTraceSide = 256;
constexpr int kMaxTraceScale = 8;

const QImage& nullImage() {
    static const QImage none;
    return none;
}

// The white part of a picture (grey above half) as a region of pixels.
QRegion whiteRegion(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage bits(grey.size(), QImage::Format_MonoLSB);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});   // index 1 is what the region takes
    bits.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] > 127) bits.setPixel(x, y, 1);
    }
    return QRegion(QBitmap::fromImage(bits));
}

} // namespace

// ---------------------------------------------------------------- Picture

Picture::Picture() = default;

Picture::Picture(const QImage& image) {
    if (!image.isNull()) image_ = std::make_shared<const QImage>(image);
}

bool Picture::isNull() const { return !image_; }
int Picture::width() const { return image_ ? image_->width() : 0; }
int Picture::height() const { return image_ ? image_->height() : 0; }
QSize Picture::size() const { return image_ ? image_->size() : QSize(); }
const QImage& Picture::image() const { return image_ ? *image_ : nullImage(); }

Picture Picture::part(const QRectF& rect) const {
    if (!image_) return {};
    return Picture(image_->copy(rect.toRect()));
}

QByteArray Picture::encode(const char* format, int quality) const {
    if (!image_) return {};
    const QByteArray f = QByteArray(format).toUpper();
    const bool jpeg = f == "JPG" || f == "JPEG";
    const QImage img = jpeg ? image_->convertToFormat(QImage::Format_RGB32) : *image_;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, jpeg ? "JPG" : f.constData(), quality)) return {};
    return bytes;
}

Picture Picture::decode(const QByteArray& bytes, const char* format) {
    if (bytes.isEmpty()) return {};
    // Only the named format: the reader must not fall back to whatever
    // other format the bytes happen to hold.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage img;
    if (!reader.read(&img) || img.isNull()) return {};
    return Picture(img);
}

// ---------------------------------------------------------------- Mask

Mask::Mask(const Picture& picture) : size_(picture.size()) {
    if (picture.isNull()) return;
    // A small mask is traced on a smooth enlargement, so that its outline
    // follows the drawing in steps finer than its pixels.
    const int longest = std::max(size_.width(), size_.height());
    const int k = std::clamp(kTraceSide / std::max(1, longest), 1, kMaxTraceScale);
    const QImage traced = k == 1 ? picture.image()
                                 : picture.image().scaled(size_ * k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainterPath pixels;
    pixels.addRegion(whiteRegion(traced));
    outline_ = QTransform::fromScale(1.0 / k, 1.0 / k)
                   .map(pixels.simplified())
                   .translated(-size_.width() / 2.0, -size_.height() / 2.0);
}

// ---------------------------------------------------------------- photo album

bool saveToPhotoAlbum(Storage& storage, const Picture& picture, const QString& stamp) {
    if (picture.isNull() || !storage.makeFolder(QStringLiteral("Pictures"))) return false;
    QString name = QStringLiteral("Pictures/Solvane_%1.png").arg(stamp);
    for (int i = 2; storage.exists(name); ++i) name = QStringLiteral("Pictures/Solvane_%1_%2.png").arg(stamp).arg(i);
    const QByteArray png = picture.encode("PNG");
    return !png.isEmpty() && storage.writeBytes(name, png);
}

} // namespace plat
