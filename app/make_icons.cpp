// Makes the desktop icons from the About window's logo (app/logos.cpp), so that the icon is
// the program's own picture at every size:
//   zimbor_make_icons DIR SIDE...
// writes DIR/SIDE.png for each side in pixels (16 -> DIR/16.png) and DIR/scalable.svg. It runs
// at build time on the offscreen platform (QT_QPA_PLATFORM=offscreen): no display is needed.
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "app/logos.hpp"

namespace {

// The logo at side x side. It is drawn in chunky pixels, so it is first enlarged by repeating
// pixels to the first whole multiple at least that large and then averaged down: small icons
// stay balanced and large ones keep their hard edges.
QImage IconAt(const QImage& logo, int side) {
    const int factor = (side + logo.width() - 1) / logo.width();
    const QImage enlarged = logo.scaled(logo.width() * factor, logo.height() * factor,
                                        Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (enlarged.width() == side) return enlarged;
    return enlarged.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString Hex(QRgb rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// The logo as rectangles of one colour each: the background, then each run of equal pixels
// in a row, merged with the run of the same place and colour in the rows above. The logo is
// made of filled cells and enlarged letter pixels, so a few hundred rectangles draw it exactly
// at any size.
QByteArray Svg(const QImage& logo) {
    struct Rect {
        int x, y, width, height;
        QRgb colour;
    };
    const QRgb background = logo.pixel(0, 0) & 0xFFFFFFu;
    std::vector<Rect> done;
    std::map<std::tuple<int, int, QRgb>, Rect> open;  // by x, width, colour
    for (int y = 0; y < logo.height(); ++y) {
        std::map<std::tuple<int, int, QRgb>, Rect> next;
        for (int x = 0; x < logo.width();) {
            const QRgb colour = logo.pixel(x, y) & 0xFFFFFFu;
            int end = x + 1;
            while (end < logo.width() && (logo.pixel(end, y) & 0xFFFFFFu) == colour) ++end;
            if (colour != background) {
                const std::tuple key{x, end - x, colour};
                const auto above = open.find(key);
                Rect rect = above != open.end() ? above->second : Rect{x, y, end - x, 0, colour};
                if (above != open.end()) open.erase(above);
                ++rect.height;
                next.emplace(key, rect);
            }
            x = end;
        }
        for (const auto& [key, rect] : open) done.push_back(rect);
        open = std::move(next);
    }
    for (const auto& [key, rect] : open) done.push_back(rect);

    QString svg = QStringLiteral(
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                      "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n"
                      "<rect width=\"%1\" height=\"%2\" fill=\"%3\"/>\n")
                      .arg(logo.width())
                      .arg(logo.height())
                      .arg(Hex(background));
    for (const Rect& r : done) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                   .arg(r.x)
                   .arg(r.y)
                   .arg(r.width)
                   .arg(r.height)
                   .arg(Hex(r.colour));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        return true;
    }
    std::fprintf(stderr, "zimbor_make_icons: %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fputs("usage: zimbor_make_icons DIR SIDE...\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QImage logo = zimbor::AboutLogo();
    for (int k = 2; k < argc; ++k) {
        bool ok = false;
        const int side = QString::fromLocal8Bit(argv[k]).toInt(&ok);
        if (!ok || side < 1 || side > 1024) {
            std::fprintf(stderr, "zimbor_make_icons: \"%s\" is not a side from 1 to 1024\n",
                         argv[k]);
            return 2;
        }
        const QString path = QStringLiteral("%1/%2.png").arg(dir).arg(side);
        if (!IconAt(logo, side).save(path, "PNG")) {
            std::fprintf(stderr, "zimbor_make_icons: %s: cannot be written\n", qPrintable(path));
            return 1;
        }
    }
    return Write(dir + QStringLiteral("/scalable.svg"), Svg(logo)) ? 0 : 1;
}
