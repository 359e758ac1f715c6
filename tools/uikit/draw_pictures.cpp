// vok_draw_pictures DIR: draws the window programs' pictures (data/icons) with QPainter and
// writes them as PNG files into DIR. The pictures are committed; run this after changing one.
//   vokview:   107 and 108 (the program's icons), 129 (the background pattern), 135 (the notice's
//              icon), 136 (the toolbar strip, green as the transparent colour), 146 (a block row)
//   voksplash: 102 (the 382 x 130 picture), 106 (the icon)
//   vokprobe:  the icon
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

const QColor kInk(40, 52, 84);
const QColor kPaper(252, 252, 246);
const QColor kBlue(44, 92, 196);
const QColor kLightBlue(120, 160, 235);
const QColor kAmber(240, 176, 32);
const QColor kGreenKey(0, 255, 0);  // the toolbar strip's transparent colour

// A new QImage has uninitialised pixels, so it is cleared to transparent before anything is
// painted on it.
QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// Runs draw on a transparent canvas of w x h. The coordinates in draw are pixels of that canvas,
// and whatever falls outside is clipped.
QImage drawn(int w, int h, const Draw& draw) {
  QImage image = canvas(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return image;
}

// A sheet of paper with text lines, in a box of side s at (x, y).
void page(QPainter& p, qreal x, qreal y, qreal s, int lines) {
  // The sheet is narrower than its box: for s = 30 it is 21.6 wide and 30 high, with a corner of
  // 6.6 cut off at the top right.
  const qreal w = s * 0.72;
  const qreal fold = s * 0.22;
  QPainterPath sheet;
  sheet.moveTo(x, y);
  sheet.lineTo(x + w - fold, y);
  sheet.lineTo(x + w, y + fold);
  sheet.lineTo(x + w, y + s);
  sheet.lineTo(x, y + s);
  sheet.closeSubpath();
  p.setPen(QPen(kInk, s / 16.0));
  p.setBrush(kPaper);
  p.drawPath(sheet);
  // These two strokes draw the inner sides of the cut corner, which makes it look folded.
  p.drawLine(QPointF(x + w - fold, y), QPointF(x + w - fold, y + fold));
  p.drawLine(QPointF(x + w - fold, y + fold), QPointF(x + w, y + fold));
  p.setPen(QPen(kBlue, s / 16.0));
  for (int i = 0; i < lines; ++i) {
    // Lines start at 36% of the height and follow every 14%, so at most five fit: the fifth lies
    // at 92%, a sixth would fall below the sheet. Odd ones end 0.12 s earlier, for a ragged right
    // edge.
    const qreal ly = y + s * (0.36 + 0.14 * i);
    p.drawLine(QPointF(x + s * 0.12, ly), QPointF(x + w - s * 0.12 - (i % 2) * s * 0.12, ly));
  }
}

void magnifier(QPainter& p, qreal cx, qreal cy, qreal r) {
  // The handle starts on the rim (0.7 r both ways is about 0.99 r from the centre) and is drawn
  // first, so that the glass covers its round end.
  p.setPen(QPen(kInk, r / 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.7, cy + r * 1.7));
  p.setPen(QPen(kInk, r / 3.5));
  p.setBrush(QColor(200, 225, 255, 220));
  p.drawEllipse(QPointF(cx, cy), r, r);
}

void folder(QPainter& p, qreal x, qreal y, qreal s) {
  p.setPen(QPen(kInk, s / 18.0));
  // Painted from back to front: the tab and the back in a darker amber, then the slanted front
  // over them.
  p.setBrush(kAmber.darker(115));
  p.drawRoundedRect(QRectF(x, y + s * 0.18, s * 0.42, s * 0.2), s * 0.05, s * 0.05);
  p.drawRoundedRect(QRectF(x, y + s * 0.28, s * 0.9, s * 0.62), s * 0.06, s * 0.06);
  QPainterPath front;
  front.moveTo(x + s * 0.1, y + s * 0.45);
  front.lineTo(x + s, y + s * 0.45);
  front.lineTo(x + s * 0.9, y + s * 0.9);
  front.lineTo(x, y + s * 0.9);
  front.closeSubpath();
  p.setBrush(kAmber);
  p.drawPath(front);
}

void funnel(QPainter& p, qreal x, qreal y, qreal s) {
  QPainterPath f;
  f.moveTo(x, y);
  f.lineTo(x + s, y);
  f.lineTo(x + s * 0.6, y + s * 0.5);
  // The right side of the spout ends lower (0.95 s) than the left (0.8 s), which gives it a
  // slanted tip.
  f.lineTo(x + s * 0.6, y + s * 0.95);
  f.lineTo(x + s * 0.4, y + s * 0.8);
  f.lineTo(x + s * 0.4, y + s * 0.5);
  f.closeSubpath();
  p.setPen(QPen(kInk, s / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kLightBlue);
  p.drawPath(f);
}

void listRows(QPainter& p, qreal x, qreal y, qreal s) {
  for (int i = 0; i < 4; ++i) {
    // Centre of the row: for y = 3 and s = 26 the four rows lie at 6.64, 12.88, 19.12 and 25.36.
    // The square and the line are both placed around it.
    const qreal ry = y + s * (0.14 + 0.24 * i);
    // Set again in each turn, because the line below leaves its own pen behind and the square has
    // no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(x + s * 0.05, ry - s * 0.07, s * 0.14, s * 0.14));
    p.setPen(QPen(kInk, s / 12.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x + s * 0.32, ry), QPointF(x + s * 0.95, ry));
  }
}

void info(QPainter& p, qreal x, qreal y, qreal s) {
  p.setPen(QPen(kInk, s / 16.0));
  p.setBrush(kBlue);
  // The inset of 0.04 s leaves room for the outer half of the outline, s / 32 or about 0.031 s, so
  // the circle is not clipped at the box.
  p.drawEllipse(QRectF(x + s * 0.04, y + s * 0.04, s * 0.92, s * 0.92));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(x + s * 0.5, y + s * 0.27), s * 0.08, s * 0.08);
  p.drawRoundedRect(QRectF(x + s * 0.42, y + s * 0.42, s * 0.16, s * 0.38), s * 0.04, s * 0.04);
}

void warning(QPainter& p, qreal x, qreal y, qreal s) {
  QPainterPath t;
  t.moveTo(x + s * 0.5, y + s * 0.04);
  t.lineTo(x + s * 0.97, y + s * 0.92);
  t.lineTo(x + s * 0.03, y + s * 0.92);
  t.closeSubpath();
  // Round joins keep the outline from running out into long points at the corners of the triangle.
  p.setPen(QPen(kInk, s / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(255, 210, 40));
  p.drawPath(t);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawRoundedRect(QRectF(x + s * 0.44, y + s * 0.32, s * 0.12, s * 0.34), s * 0.04, s * 0.04);
  p.drawEllipse(QPointF(x + s * 0.5, y + s * 0.78), s * 0.07, s * 0.07);
}

// A cash register seen from the front, in a box of width w at (x, y).
void register_(QPainter& p, qreal x, qreal y, qreal w) {
  // Everything is measured in tenths of the width. The receipt begins 1.6 u above y and the drawer
  // ends 8.8 u below it, so the caller leaves room above: with y = 6 and w = 28 (u = 2.8) the
  // shapes reach from 1.52 to 30.64, inside a 32 pixel icon.
  const qreal u = w / 10.0;
  p.setPen(QPen(kInk, u * 0.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(90, 104, 140));
  p.drawRoundedRect(QRectF(x + u * 2.5, y, u * 5, u * 2.2), u * 0.4, u * 0.4);  // display
  p.setBrush(QColor(120, 230, 170));
  p.drawRect(QRectF(x + u * 3.1, y + u * 0.5, u * 3.8, u * 1.1));
  p.setBrush(QColor(210, 216, 230));
  QPainterPath body;
  body.moveTo(x + u * 1.2, y + u * 2.6);
  body.lineTo(x + u * 8.8, y + u * 2.6);
  body.lineTo(x + u * 10, y + u * 7);
  body.lineTo(x, y + u * 7);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(kInk);
  // Each row starts 0.25 u further left than the one above, from 1.6 u to 1.1 u, following the
  // body as it widens downwards.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c) {
      p.drawRoundedRect(
          QRectF(x + u * (1.6 + c * 1.45 - r * 0.25), y + u * (3.1 + r * 1.2), u * 0.95, u * 0.7),
          u * 0.15, u * 0.15);
    }
  }
  p.setBrush(QColor(170, 178, 198));
  p.drawRect(QRectF(x, y + u * 7.2, w, u * 1.6));  // the drawer
  p.drawLine(QPointF(x + u * 4, y + u * 8), QPointF(x + u * 6, y + u * 8));
  // The receipt comes last because it overlaps the right edge of the display by 0.1 u.
  p.setPen(QPen(kInk, u * 0.25));
  p.setBrush(kPaper);
  p.drawRect(QRectF(x + u * 7.4, y - u * 1.6, u * 1.6, u * 3.6));  // the receipt
}

// The toolbar strip: each image drawn smooth, then set on the transparent green with a hard
// edge, so no green fringe stays once the colour is masked out.
QImage toolbarStrip(const std::vector<Draw>& images, int side) {
  QImage strip(side * static_cast<int>(images.size()), side, QImage::Format_RGB32);
  // A drawing must not use opaque (0, 255, 0) itself: nothing would tell it from the background.
  strip.fill(kGreenKey);
  for (size_t i = 0; i < images.size(); ++i) {
    const QImage one = drawn(side, side, images[i]);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const QColor c = one.pixelColor(x, y);
        // Pixels less than half opaque stay green and so become fully transparent later; the
        // others become fully opaque.
        if (c.alpha() < 128) continue;
        // Mixes the colour with white by its alpha: a channel of 40 at alpha 128 gives (40 * 128 +
        // 255 * 127) / 255 = 147, while at alpha 255 it stays 40.
        const auto over = [&](int v) { return (v * c.alpha() + 255 * (255 - c.alpha())) / 255; };
        strip.setPixelColor(static_cast<int>(i) * side + x, y,
                            QColor(over(c.red()), over(c.green()), over(c.blue())));
      }
    }
  }
  return strip;
}

QImage splashPicture() {
  constexpr int kW = 382;
  constexpr int kH = 130;
  // Needs no fill first, unlike canvas: the gradient below covers every pixel.
  QImage image(kW, kH, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, kW, kH);
  sky.setColorAt(0, QColor(18, 36, 92));
  sky.setColorAt(1, QColor(48, 98, 200));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 22));
  // A faint highlight centred above the top edge; only its lower part, down to y = 90, falls
  // inside the picture.
  p.drawEllipse(QPointF(kW * 0.82, -20), 150, 110);
  // Ends at x = 114, left of the texts, which begin at 132.
  register_(p, 22, 30, 92);
  QFont title("DejaVu Sans");
  // Sizes are in pixels, not points, so the text keeps its proportion to the fixed picture
  // whatever the screen resolution. If the font is not installed Qt substitutes another, and the
  // committed picture would change.
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(132, 20, kW - 144, 46), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("VOK Manager"));
  QFont sub("DejaVu Sans");
  sub.setPixelSize(14);
  p.setFont(sub);
  p.setPen(QColor(206, 222, 255));
  p.drawText(QRectF(134, 68, kW - 144, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Server dei registratori fiscali"));
  p.drawText(QRectF(134, 90, kW - 144, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Avvio in corso..."));
  return image;
}

// Reports a failure and returns, so the caller can go on with the next picture. QImage::save
// creates no folders: dir has to exist.
bool save(const QImage& image, const QString& dir, const char* name) {
  const QString path = dir + QStringLiteral("/") + QString::fromLatin1(name) + ".png";
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "vok_draw_pictures: cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vok_draw_pictures DIR\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Fonts need a QGuiApplication, so it is made before the splash text is drawn; the platform is
  // set ahead of it because the constructor reads it.
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);
  const Draw viewerIcon = [](QPainter& p) {
    page(p, 2, 1, 30, 4);
    magnifier(p, 20, 18, 6);
  };
  // Drawn separately, not scaled down from the large icon: three text lines in place of four, so
  // they stay apart at 16 pixels.
  const Draw viewerSmall = [](QPainter& p) {
    page(p, 2, 0.5, 15, 3);
    magnifier(p, 10.5, 9.5, 3);
  };
  // Two dots at (0, 0) and (4, 4) of an 8 x 8 tile: repeated side by side they form staggered
  // rows. Whole-pixel rectangles stay sharp under antialiasing.
  const Draw pattern = [](QPainter& p) {
    p.fillRect(QRect(0, 0, 8, 8), QColor(214, 218, 226));
    p.fillRect(QRect(0, 0, 1, 1), QColor(196, 201, 212));
    p.fillRect(QRect(4, 4, 1, 1), QColor(196, 201, 212));
  };
  const Draw notice = [](QPainter& p) { warning(p, 0, 0, 32); };
  const Draw row = [](QPainter& p) {
    page(p, 2, 1, 14, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 60, 50));
    p.drawRect(QRectF(10, 0, 4, 7));
  };
  // The order is the position in the strip: image i begins at x = 32 * i, so the lone funnel, at
  // index 2, starts at 64. Inserting or moving an entry shifts the images after it.
  const std::vector<Draw> tools = {
      [](QPainter& p) { folder(p, 2, 2, 28); },
      [](QPainter& p) {
        folder(p, 1, 1, 24);
        funnel(p, 16, 15, 15);
      },
      [](QPainter& p) { funnel(p, 4, 4, 24); },
      [](QPainter& p) { listRows(p, 3, 3, 26); },
      [](QPainter& p) { info(p, 3, 3, 26); },
  };
  const Draw splashIcon = [](QPainter& p) { register_(p, 2, 6, 28); };
  const Draw probeIcon = [](QPainter& p) {
    page(p, 2, 1, 30, 4);
    p.setPen(QPen(QColor(30, 150, 60), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A polyline is neither closed nor filled, so only the tick's two strokes appear.
    p.drawPolyline(QPolygonF({QPointF(12, 20), QPointF(18, 27), QPointF(30, 10)}));
  };
  // The results are combined with &=, which does not short-circuit as && would: each picture is
  // tried even after a failure, and one failure makes the exit code 1.
  bool ok = save(drawn(32, 32, viewerIcon), dir, "vokview_107");
  ok &= save(drawn(16, 16, viewerSmall), dir, "vokview_108");
  ok &= save(drawn(8, 8, pattern), dir, "vokview_129");
  ok &= save(drawn(32, 32, notice), dir, "vokview_135");
  ok &= save(toolbarStrip(tools, 32), dir, "vokview_136");
  ok &= save(drawn(16, 16, row), dir, "vokview_146");
  ok &= save(splashPicture(), dir, "voksplash_102");
  ok &= save(drawn(32, 32, splashIcon), dir, "voksplash_106");
  ok &= save(drawn(32, 32, probeIcon), dir, "vokprobe_icon");
  return ok ? 0 : 1;
}
