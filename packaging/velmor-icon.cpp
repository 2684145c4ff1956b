// Draws the program's icon (the shapes of velmor.svg) as PNG files of the given sizes, so
// that the raster icons need no SVG renderer: velmor-icon OUTDIR SIZE...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Everything is drawn in a 64×64 unit space that the caller scales to the target size. Later
// shapes paint over earlier ones, so the order is fixed: the rounded blue background, the white
// paper, the grey text lines, the red disc and then its white centre.
void drawIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPainterPath paper;
    // The outline runs down the right edge to (46,50), then zigzags left between y 50 and 54 to
    // give the paper a torn bottom edge. closeSubpath joins (18,54) back up to (18,10).
    paper.moveTo(18, 10);
    for (const QPointF &pt : {QPointF(46, 10), QPointF(46, 50), QPointF(42, 54), QPointF(38, 50), QPointF(34, 54),
                              QPointF(30, 50), QPointF(26, 54), QPointF(22, 50), QPointF(18, 54)})
        paper.lineTo(pt);
    paper.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(paper);
    p.setBrush(QColor(0x8a, 0x94, 0xa3));
    p.drawRect(QRectF(22, 16, 20, 3));
    p.drawRect(QRectF(22, 23, 16, 3));
    p.drawRect(QRectF(22, 30, 20, 3));
    p.drawRect(QRectF(22, 37, 12, 3));
    p.setBrush(QColor(0xd8, 0x34, 0x3b));
    p.drawEllipse(QPointF(44, 44), 9, 9);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(44, 44), 3, 3);
}

} // namespace

int main(int argc, char **argv)
{
    // At least the output folder and one size are required; exit code 2 marks wrong usage, while 1
    // is kept for a failed save.
    if (argc < 3) {
        std::fputs("użycie: velmor-icon KATALOG ROZMIAR...\n", stderr);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The factor maps the 64-unit drawing onto the image; for size 256 it is 4, so the 60-unit
        // background becomes 240 pixels with a 8-pixel margin.
        p.scale(size / 64.0, size / 64.0);
        drawIcon(p);
        // Painting is ended before the save so the image is no longer held by the painter.
        p.end();
        // The size names the file, e.g. OUTDIR/velmor-48.png for size 48.
        const QString name = QStringLiteral("%1/velmor-%2.png").arg(outDir).arg(size);
        if (!image.save(name)) {
            std::fprintf(stderr, "Nie można zapisać %s\n", name.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
