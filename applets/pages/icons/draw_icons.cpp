// vokpages_icons DIR: draws the pictures of the settings windows (our own) into DIR as PNG
// files; data/icons/settings holds what it drew.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

// A QColor is a plain value, so these can be built before main creates the QGuiApplication.
const QColor kOutline(40, 48, 64);
const QColor kFolder(236, 190, 72);
const QColor kFolderDark(196, 148, 40);

// Runs draw on a transparent square of size pixels, one unit to a pixel. Nothing is scaled, so
// size must match the box the drawing function was written for, 32 or 16.
bool save(const QString& dir, const char* name, int size, const Draw& draw) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the drawings leave parts of it uncovered.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  // The painter has to finish before the image is saved; its destructor would run only when the
  // function returns.
  p.end();
  const QString path = dir + "/" + name;
  // The format follows from the ".png" in the name. The directory is not created here, so a
  // missing one ends in this message.
  if (!image.save(path)) {
    std::fprintf(stderr, "vokpages_icons: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  return true;
}

// A folder in a 16-pixel box: back, tab and front.
void folder(QPainter& p, bool open) {
  p.setPen(QPen(kFolderDark, 1));
  p.setBrush(kFolderDark);
  // Coordinates ending in .5 put a one-pixel pen exactly on a pixel row or column: a line at 1.5
  // covers 1 to 2 and stays sharp under antialiasing.
  p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
  p.setBrush(kFolder);
  // Covers the tab from y 4.5 down, so only the tab's upper edge shows.
  p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
  if (open) {
    // The front is a parallelogram: its top edge runs from 3.5 to 15.5 and its bottom edge from
    // 1.5 to 13.5, which makes it lean out by two pixels.
    QPainterPath front;
    front.moveTo(3.5, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.closeSubpath();
    p.setBrush(QColor(250, 214, 110));
    p.drawPath(front);
  }
}

void serverApplet(QPainter& p) {
  // A cash register: a paper roll, the body with its display and keys, and a gear.
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(20.5, 2.5, 7, 8));
  p.setBrush(QColor(70, 96, 140));
  QPainterPath body;
  body.moveTo(3.5, 14.5);
  body.lineTo(28.5, 14.5);
  body.lineTo(30.5, 29.5);
  body.lineTo(1.5, 29.5);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(QColor(150, 220, 150));
  p.drawRect(QRectF(5.5, 8.5, 13, 6));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(225, 232, 245));
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 5; ++col) {
      // The last key of a row starts at 5 + 4 * 4.6 = 23.4 and the last row at 17.5 + 2 * 3.8 =
      // 25.1, so the keys end at 26.4 and 27.5, inside the body.
      p.drawRect(QRectF(5 + col * 4.6, 17.5 + row * 3.8, 3, 2.4));
    }
  }
  // The keys were drawn without a pen, so the gear needs one again. It comes last because it lies
  // over the keys at the lower right.
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(QColor(250, 200, 40));
  p.drawEllipse(QPointF(26, 25), 4.5, 4.5);
  p.setBrush(QColor(70, 96, 140));
  // Filled with the body's colour, so that it looks like a hole.
  p.drawEllipse(QPointF(26, 25), 1.6, 1.6);
}

void clientApplet(QPainter& p) {
  // A screen with two arrows between it and the network.
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(QColor(210, 214, 222));
  p.drawRoundedRect(QRectF(2.5, 3.5, 27, 19), 2, 2);
  p.setBrush(QColor(60, 120, 200));
  p.drawRect(QRectF(5.5, 6.5, 21, 13));
  p.setBrush(QColor(160, 164, 172));
  p.drawRect(QRectF(12.5, 22.5, 7, 3));
  p.drawRect(QRectF(8.5, 25.5, 15, 2.5));
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Each arrow is a shaft and one slanted stroke that meets it at the tip: (21, 11) for the upper
  // one, (11, 15) for the lower one pointing back.
  p.drawLine(QPointF(9, 11), QPointF(21, 11));
  p.drawLine(QPointF(18, 8.5), QPointF(21, 11));
  p.drawLine(QPointF(23, 15), QPointF(11, 15));
  p.drawLine(QPointF(14, 17.5), QPointF(11, 15));
}

void about(QPainter& p) {
  p.setPen(QPen(QColor(20, 60, 130), 1.2));
  p.setBrush(QColor(50, 110, 200));
  p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 9), 2.4, 2.4);
  // The stem is 4.4 wide from 13.8, so it is centred on x 16 under the dot, and the two form an
  // "i".
  p.drawRoundedRect(QRectF(13.8, 13, 4.4, 12), 1.5, 1.5);
}

// These wrappers fix the second argument, because save takes a function of the painter alone.
void browseFolder(QPainter& p) { folder(p, true); }
void closedFolder(QPainter& p) { folder(p, false); }

void folderUp(QPainter& p) {
  folder(p, false);
  p.setPen(QPen(QColor(30, 130, 50), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The three strokes share the tip at (8, 6.5), the middle of the folder's front.
  p.drawLine(QPointF(8, 12), QPointF(8, 6.5));
  p.drawLine(QPointF(5.5, 9), QPointF(8, 6.5));
  p.drawLine(QPointF(10.5, 9), QPointF(8, 6.5));
}

// A chip with its pins.
void chip(QPainter& p) {
  p.setPen(QPen(QColor(90, 90, 90), 1));
  for (int i = 0; i < 3; ++i) {
    // The pins stand at 5, 8 and 11 on all four sides. They end on the body's edge at 3.5 and
    // 12.5, and the body drawn afterwards covers their ends.
    const double at = 5 + i * 3;
    p.drawLine(QPointF(at, 1.5), QPointF(at, 3.5));
    p.drawLine(QPointF(at, 12.5), QPointF(at, 14.5));
    p.drawLine(QPointF(1.5, at), QPointF(3.5, at));
    p.drawLine(QPointF(12.5, at), QPointF(14.5, at));
  }
  p.setPen(QPen(kOutline, 1));
  p.setBrush(QColor(80, 88, 104));
  p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1, 1);
}

void component(QPainter& p) { chip(p); }

void componentWithEvents(QPainter& p) {
  chip(p);
  // A lightning bolt: the component sends events.
  QPainterPath bolt;
  // The points run down the left side and back up the right one; the bolt spans y 4.5 to 12.5 and
  // so stays on the chip's body.
  bolt.moveTo(10, 4.5);
  bolt.lineTo(6.5, 9);
  bolt.lineTo(8.5, 9);
  bolt.lineTo(6.5, 12.5);
  bolt.lineTo(11, 7.5);
  bolt.lineTo(9, 7.5);
  bolt.closeSubpath();
  p.setPen(QPen(QColor(120, 80, 0), 0.6));
  p.setBrush(QColor(255, 210, 40));
  p.drawPath(bolt);
}

}  // namespace

// Answers 0 when every picture was written, 1 when at least one failed and 2 for a wrong call.
int main(int argc, char** argv) {
  // Drawing needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The constructor picks the platform plugin, so the variable must be set before it. It also
  // takes Qt's own options out of argc and argv, which is why the count is checked afterwards.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vokpages_icons DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  // &= does not short-circuit, so after a failure the remaining pictures are still drawn and each
  // failure is reported.
  ok &= save(dir, "server-applet.png", 32, serverApplet);
  ok &= save(dir, "client-applet.png", 32, clientApplet);
  ok &= save(dir, "about.png", 32, about);
  ok &= save(dir, "browse-folder.png", 16, browseFolder);
  ok &= save(dir, "folder.png", 16, closedFolder);
  ok &= save(dir, "folder-up.png", 16, folderUp);
  ok &= save(dir, "component.png", 16, component);
  ok &= save(dir, "component-events.png", 16, componentWithEvents);
  return ok ? 0 : 1;
}
