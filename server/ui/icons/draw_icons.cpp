// vokui_icons DIR: draws the pictures of the server's windows and writes them to DIR as PNG
// files named by their resource number (the 32-pixel form "<n>.png" and, for the toolbar
// pictures, the 16-pixel form "<n>-16.png"; strips of images "<n>-<i>.png"). The pictures are
// this project's own, made of simple shapes; data/icons holds what this program wrote.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "server/ui/resources.h"

namespace {

using Draw = std::function<void(QPainter&)>;  // draws on a 32 x 32 canvas

const QColor kInk(40, 40, 48);
const QColor kBlue(44, 104, 178);
const QColor kGreen(46, 150, 72);
const QColor kRed(200, 48, 40);
const QColor kOrange(226, 140, 30);
const QColor kGray(150, 150, 156);
const QColor kPaper(250, 250, 246);

// Replaces the painter's pen and leaves its brush alone. The width is in canvas units and shrinks
// with the painter's scale: 1.5 becomes 0.75 pixel in the 16-pixel form.
void pen(QPainter& p, QColor c, qreal w = 1.5) {
  p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void registerShape(QPainter& p) {
  pen(p, kInk);
  p.setBrush(QColor(190, 196, 204));
  p.drawRoundedRect(QRectF(3, 12, 26, 16), 2, 2);  // body
  p.setBrush(QColor(120, 128, 138));
  p.drawRect(QRectF(7, 5, 12, 7));  // display stand
  p.setBrush(QColor(90, 200, 110));
  p.drawRect(QRectF(8.5, 6.5, 9, 4));  // display
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // Two rows of four keys, 4.5 units apart: the columns start at x 7, 11.5, 16 and 20.5, the rows
  // at y 16 and 20.5.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) p.drawRect(QRectF(7 + c * 4.5, 16 + r * 4.5, 2.5, 2.5));
  p.setBrush(kPaper);
  pen(p, kInk, 1);
  p.drawRect(QRectF(22, 6, 6, 6));  // paper roll
}

// Paints over the lower right quarter of the canvas, so it must come after the shape it marks; the
// white outline sets the disc off from what lies beneath.
void badge(QPainter& p, QColor c, const char* mark) {
  pen(p, Qt::white, 1.5);
  p.setBrush(c);
  p.drawEllipse(QRectF(16, 16, 15, 15));
  QFont f("DejaVu Sans");
  f.setPixelSize(12);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(16, 16, 15, 15), Qt::AlignCenter, mark);
}

void check(QPainter& p, QColor c) {
  pen(p, Qt::white, 1.5);
  p.setBrush(c);
  p.drawEllipse(QRectF(3, 3, 26, 26));
  pen(p, Qt::white, 3.5);
  p.drawPolyline(QPolygonF({QPointF(9, 16.5), QPointF(14, 21.5), QPointF(23, 10.5)}));
}

void document(QPainter& p) {
  pen(p, kInk);
  p.setBrush(kPaper);
  p.drawPolygon(
      QPolygonF({QPointF(7, 3), QPointF(20, 3), QPointF(26, 9), QPointF(26, 29), QPointF(7, 29)}));
  pen(p, kGray, 1.5);
  // The lines lie at y 12, 15.5, 19, 22.5 and 26, below the cut corner that ends at y 9 and above
  // the lower edge at 29.
  for (int i = 0; i < 5; ++i) p.drawLine(QPointF(10, 12 + i * 3.5), QPointF(23, 12 + i * 3.5));
}

// The screen covers x 6 to 26 and y 7 to 20; callers that draw on it afterwards must stay within
// that area. The ink pen and the stand's brush remain set on return.
void monitorShape(QPainter& p, QColor screen) {
  pen(p, kInk);
  p.setBrush(QColor(70, 74, 82));
  p.drawRoundedRect(QRectF(3, 4, 26, 19), 2, 2);
  p.setBrush(screen);
  p.drawRect(QRectF(6, 7, 20, 13));
  p.setBrush(QColor(120, 128, 138));
  p.drawRect(QRectF(13, 23, 6, 3));
  p.drawRect(QRectF(9, 26, 14, 3));
}

// When joined, the pins run from x 15 to 19 and touch the right half. Otherwise they stop at 17
// and that half starts at 21, which leaves a gap of 4 units; its cable is shortened to match.
void plug(QPainter& p, QColor c, bool joined) {
  pen(p, kInk);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(4, 11, 11, 10), 2, 2);
  p.drawLine(QPointF(15, 13.5), QPointF(joined ? 19 : 17, 13.5));
  p.drawLine(QPointF(15, 18.5), QPointF(joined ? 19 : 17, 18.5));
  p.drawRoundedRect(QRectF(joined ? 19 : 21, 11, 9, 10), 2, 2);
  pen(p, kInk, 2);
  p.drawLine(QPointF(1, 16), QPointF(4, 16));
  p.drawLine(QPointF(joined ? 28 : 30, 16), QPointF(31, 16));
}

// x and y give the top left corner and s the scale of a figure 12 units wide and 16 high: a scale
// of 1.1 takes 13.2 by 17.6 units.
void person(QPainter& p, qreal x, qreal y, qreal s, QColor c) {
  pen(p, kInk, 1.2);
  p.setBrush(c);
  p.drawEllipse(QRectF(x + 3 * s, y, 6 * s, 6 * s));
  QPainterPath b;
  b.moveTo(x, y + 16 * s);
  // The curve does not reach its control points: its top is at y + 9.25 * s, which clears the head
  // ending at y + 6 * s.
  b.cubicTo(x, y + 7 * s, x + 12 * s, y + 7 * s, x + 12 * s, y + 16 * s);
  b.closeSubpath();
  p.drawPath(b);
}

void gear(QPainter& p) {
  pen(p, kInk, 1.2);
  p.setBrush(QColor(130, 140, 154));
  QPainterPath g;
  const QPointF c(16, 16);
  constexpr int kTeeth = 8;
  // Sixteen corners, 22.5 degrees apart, alternate between radius 13 and 9.5 and so form eight
  // pointed teeth. Corner 0 is at (29, 16), corner 1 at about (24.8, 19.6).
  for (int i = 0; i < kTeeth * 2; ++i) {
    const double a = i * std::numbers::pi / kTeeth;
    const double r = (i % 2 == 0) ? 13 : 9.5;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0)
      g.moveTo(pt);
    else
      g.lineTo(pt);
  }
  g.closeSubpath();
  g.addEllipse(c, 4, 4);
  // Under the odd-even rule the inner circle, which lies inside both outlines, stays unfilled and
  // becomes the hole of the wheel.
  g.setFillRule(Qt::OddEvenFill);
  p.drawPath(g);
}

// Lights two neighbouring dots of eight, so successive values of lit move the bright pair by a
// quarter turn: lit 1 lights dots 2 and 3. The remainder wraps indexes from 8 on back into the
// ring. Since y grows downwards, the pair moves clockwise.
void ringOfDots(QPainter& p, QColor c, int lit) {
  constexpr int kDots = 8;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < kDots; ++i) {
    const double a = i * 2 * std::numbers::pi / kDots;
    const bool on = (i == lit * 2 % kDots) || (i == (lit * 2 + 1) % kDots);
    p.setBrush(on ? c : QColor(205, 208, 214));
    p.drawEllipse(QPointF(16 + 11 * std::cos(a), 16 + 11 * std::sin(a)), on ? 3.6 : 2.6,
                  on ? 3.6 : 2.6);
  }
}

// The name becomes the file name without its extension. draw works in 32 x 32 coordinates for both
// sizes, because write scales the painter.
struct Picture {
  QString name;
  Draw draw;
  bool small;  // a 16-pixel form as well
};

// Lists the pictures without drawing anything; main runs the draw functions later. Each name must
// be unique, because a second picture of the same name would overwrite the first one's file.
std::vector<Picture> pictures() {
  using namespace vok::ui::res;
  std::vector<Picture> v;
  // Serves pictures named by a number alone. Images of a strip go into v directly, since their
  // names also hold an index.
  auto add = [&v](int n, Draw d, bool small = false) {
    v.push_back({QString::number(n), std::move(d), small});
  };
  add(kIconApplication, registerShape, true);
  add(kIconTray, registerShape, true);
  add(
      kIconTrayFailed,
      [](QPainter& p) {
        registerShape(p);
        badge(p, kRed, "!");
      },
      true);
  add(kBitmapRegister, registerShape);
  add(kIconMessage, [](QPainter& p) {
    pen(p, kInk, 1.2);
    p.setBrush(QColor(250, 200, 40));
    p.drawPolygon(QPolygonF({QPointF(16, 2), QPointF(30, 28), QPointF(2, 28)}));
    QFont f("DejaVu Sans");
    f.setPixelSize(17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kInk);
    // The text box starts at y 8 instead of the tip at 2, which puts the mark into the wide part
    // of the triangle.
    p.drawText(QRectF(2, 8, 28, 20), Qt::AlignCenter, "!");
  });
  add(
      kIconStatusReady, [](QPainter& p) { check(p, kGreen); }, true);
  add(
      kIconSend,
      [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(4, 12), QPointF(17, 12), QPointF(17, 5), QPointF(29, 16),
                                 QPointF(17, 27), QPointF(17, 20), QPointF(4, 20)}));
      },
      true);
  add(kCursorMargin, [](QPainter& p) {
    pen(p, Qt::white, 1.5);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({QPointF(28, 16), QPointF(14, 6), QPointF(14, 12), QPointF(4, 12),
                             QPointF(4, 20), QPointF(14, 20), QPointF(14, 26)}));
  });
  // The margin's pattern: light diagonal stripes on a 16-pixel tile (drawn on the canvas's
  // top-left corner).
  add(kBitmapMargin, [](QPainter& p) {
    p.fillRect(QRectF(0, 0, 32, 32), QColor(226, 232, 242));
    pen(p, QColor(196, 206, 224), 2);
    // Each stripe follows x + y = i + 32, so the sums are 0, 8, 16 and so on. The pattern repeats
    // every 8 units in both directions and therefore joins without a seam at 16 or 32. Starting at
    // -32 covers the top left corner.
    for (int i = -32; i < 64; i += 8) p.drawLine(QPointF(i, 32), QPointF(i + 32, 0));
  });
  // Component images: 0 the listener, then the states 100 to 103.
  const std::vector<Draw> components = {[](QPainter& p) {
                                          monitorShape(p, QColor(120, 170, 230));
                                          pen(p, Qt::white, 1.6);
                                          p.setBrush(Qt::NoBrush);
                                          // Qt counts arc angles in sixteenths of a degree,
                                          // anticlockwise from three o'clock: this arc starts at
                                          // 30 degrees and spans 120, so it curves over the top.
                                          p.drawArc(QRectF(10, 9, 12, 12), 30 * 16, 120 * 16);
                                          p.drawArc(QRectF(13, 12, 6, 6), 30 * 16, 120 * 16);
                                        },
                                        [](QPainter& p) { plug(p, kGreen, true); },
                                        [](QPainter& p) { plug(p, kOrange, false); },
                                        [](QPainter& p) {
                                          pen(p, kGray, 3);
                                          p.setBrush(Qt::NoBrush);
                                          p.drawEllipse(QRectF(5, 5, 22, 22));
                                          p.drawLine(QPointF(9, 23), QPointF(23, 9));
                                        },
                                        [](QPainter& p) {
                                          pen(p, Qt::white, 1.5);
                                          p.setBrush(kRed);
                                          p.drawEllipse(QRectF(3, 3, 26, 26));
                                          pen(p, Qt::white, 3.5);
                                          p.drawLine(QPointF(11, 11), QPointF(21, 21));
                                          p.drawLine(QPointF(21, 11), QPointF(11, 21));
                                        }};
  // The position in components becomes the index in the file name, the same form that stripImage
  // asks for; reordering the entries would give states the wrong picture.
  for (size_t i = 0; i < components.size(); ++i) {
    v.push_back({QString("%1-%2").arg(kBitmapComponents).arg(i), components[i], false});
  }
  // The wait windows' animations: five frames each.
  constexpr int kFrames = 5;
  // WaitWindow::kFrames is 5 as well; the two counts must change together.
  for (int f = 0; f < kFrames; ++f) {
    // f is captured by value because the function runs after this loop has ended.
    v.push_back({QString("%1-%2").arg(kBitmapWaitInfo).arg(f),
                 [f](QPainter& p) { ringOfDots(p, kBlue, f); }, false});
    v.push_back({QString("%1-%2").arg(kBitmapWaitConnect).arg(f),
                 [f](QPainter& p) { ringOfDots(p, kGreen, f); }, false});
  }
  // Toolbar pictures, by command.
  add(
      kCmdPorts,
      [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(QColor(90, 120, 170));
        p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(29, 9), QPointF(25, 23), QPointF(7, 23)}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 220, 120));
        // The five upper pins stand at x 8 to 24 and the four lower ones at 10 to 22, both in
        // steps of 4, so the lower pins fall midway between the upper ones.
        for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(8 + i * 4, 13.5), 1.4, 1.4);
        for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(10 + i * 4, 18.5), 1.4, 1.4);
      },
      true);
  add(kCmdControls, gear, true);
  add(
      kCmdClientServer, [](QPainter& p) { monitorShape(p, QColor(120, 170, 230)); }, true);
  add(
      kCmdExchangeFolders,
      [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(QColor(240, 196, 80));
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 8), QPointF(14, 11), QPointF(29, 11),
                                 QPointF(29, 27), QPointF(3, 27)}));
        pen(p, kBlue, 2.5);
        // Each arrow is a shaft plus an open head whose middle point is the shaft's end: blue
        // points right to (21, 17), green left to (11, 23).
        p.drawLine(QPointF(9, 17), QPointF(21, 17));
        p.drawPolyline(QPolygonF({QPointF(18, 14), QPointF(21, 17), QPointF(18, 20)}));
        pen(p, kGreen, 2.5);
        p.drawLine(QPointF(23, 23), QPointF(11, 23));
        p.drawPolyline(QPolygonF({QPointF(14, 20.5), QPointF(11, 23), QPointF(14, 25.5)}));
      },
      true);
  add(kCmdLogViewer, document, true);
  add(
      kCmdClearMonitor,
      [](QPainter& p) {
        // The page goes first, since the eraser is painted over its lower right corner.
        document(p);
        pen(p, Qt::white, 1.2);
        p.setBrush(QColor(230, 110, 140));
        p.drawPolygon(
            QPolygonF({QPointF(14, 28), QPointF(24, 16), QPointF(31, 22), QPointF(24, 30)}));
      },
      true);
  add(
      kCmdMonitorOff,
      [](QPainter& p) {
        pen(p, kGray, 3);
        p.setBrush(Qt::NoBrush);
        // The arc runs from 120 degrees through 300 to 420, that is 60, and leaves a 60 degree gap
        // at the top for the upright stroke.
        p.drawArc(QRectF(6, 7, 20, 20), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16, 4), QPointF(16, 15));
      },
      true);
  add(
      kCmdMonitor,
      [](QPainter& p) {
        monitorShape(p, QColor(20, 40, 30));
        pen(p, QColor(80, 230, 110), 1.6);
        // The trace keeps to x 7 to 25 and y 9 to 18, inside the screen that monitorShape drew.
        p.drawPolyline(QPolygonF({QPointF(7, 14), QPointF(11, 14), QPointF(13, 9), QPointF(16, 18),
                                  QPointF(19, 12), QPointF(21, 14), QPointF(25, 14)}));
      },
      true);
  add(
      kCmdJobList,
      [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 3, 24, 26));
        for (int i = 0; i < 4; ++i) {
          // Needed in every round, because the pen set for the line below would otherwise outline
          // the next square.
          p.setPen(Qt::NoPen);
          p.setBrush(kBlue);
          p.drawRect(QRectF(7, 7 + i * 5.5, 3, 3));
          pen(p, kGray, 1.6);
          p.drawLine(QPointF(12, 8.5 + i * 5.5), QPointF(25, 8.5 + i * 5.5));
        }
      },
      true);
  add(
      kCmdClientList,
      [](QPainter& p) {
        person(p, 2, 8, 1.1, QColor(120, 170, 230));
        // Drawn second and so in front: it starts at x 15, where the first figure still reaches to
        // 15.2.
        person(p, 15, 12, 1.1, QColor(140, 200, 140));
      },
      true);
  add(
      kCmdTopUp,
      [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(QColor(60, 64, 72));
        p.drawRoundedRect(QRectF(9, 2, 14, 28), 3, 3);
        p.setBrush(QColor(150, 200, 240));
        p.drawRect(QRectF(11, 5, 10, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 25), 2, 2);
        pen(p, kGreen, 2.2);
        // Both strokes of the plus are 9 units long and cross at (16, 12.5), the centre of the
        // phone's screen.
        p.drawLine(QPointF(16, 8), QPointF(16, 17));
        p.drawLine(QPointF(11.5, 12.5), QPointF(20.5, 12.5));
      },
      true);
  add(
      kCmdChipCard,
      [](QPainter& p) {
        pen(p, kInk, 1.2);
        p.setBrush(QColor(70, 120, 200));
        p.drawRoundedRect(QRectF(2, 7, 28, 19), 3, 3);
        p.setBrush(QColor(230, 190, 80));
        p.drawRoundedRect(QRectF(6, 12, 8, 7), 1.5, 1.5);
        pen(p, Qt::white, 1.5);
        p.drawLine(QPointF(6, 22.5), QPointF(26, 22.5));
      },
      true);
  return v;
}

bool write(const QString& dir, const QString& name, int size, const Draw& draw) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared before painting; what the shapes leave
  // free stays transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Dividing by 32.0 keeps the fraction: size 16 gives 0.5, where whole numbers would give 0.
  p.scale(size / 32.0, size / 32.0);
  draw(p);
  // Painting must end before the image is saved. The ".png" suffix selects the format, and a
  // failed save returns false.
  p.end();
  return image.save(dir + "/" + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before any picture is drawn, because several of them use
  // fonts.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vokui_icons DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) return 1;
  constexpr int kLarge = 32;
  constexpr int kSmall = 16;
  // The first failed write ends the program with 1 and leaves the files already written in place;
  // a wrong argument count gives 2 before anything is touched.
  for (const Picture& pic : pictures()) {
    if (!write(dir, pic.name, kLarge, pic.draw)) return 1;
    if (pic.small && !write(dir, pic.name + "-16", kSmall, pic.draw)) return 1;
  }
  return 0;
}
