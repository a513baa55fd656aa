// Draws the demo medium's pictures and sounds into a folder: the logo "logo.bmp" and its
// animation frames "logo1.bmp" to "logo4.bmp" (a light sweeping over the disc), and the
// menu's sounds "change.wav" and "exit.wav".
//
//   make-demo-pictures FOLDER
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every logo frame is 240 by 84 pixels.
constexpr int kWidth = 240;
constexpr int kHeight = 84;

// Frame 0 is the plain logo. Frames 1 to 4 add a light 19 pixels from the disc's centre at (frame
// - 1) × 90° − 45°, with y growing downward. Frame 1 is upper right, 2 lower right, 3 lower left
// and 4 upper left.
QImage Logo(int frame) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(18, 44, 110));
  sky.setColorAt(1, QColor(40, 110, 190));
  p.fillRect(image.rect(), sky);
  // The disc, with a light that moves round it frame by frame.
  const QPointF centre(44, kHeight / 2.0);
  QRadialGradient disc(centre, 32);
  disc.setColorAt(0, QColor(250, 250, 255));
  disc.setColorAt(0.25, QColor(190, 200, 215));
  disc.setColorAt(1, QColor(120, 135, 160));
  p.setPen(QPen(QColor(230, 235, 245), 1.5));
  p.setBrush(disc);
  p.drawEllipse(centre, 32, 32);
  // Drawing the centre hole with the background gradient makes it look cut through to the sky.
  p.setBrush(sky);
  p.drawEllipse(centre, 7, 7);
  if (frame > 0) {
    // Each frame advances the light a quarter turn.
    double angle = (frame - 1) * M_PI / 2 - M_PI / 4;
    QPointF spot(centre.x() + 19 * std::cos(angle), centre.y() + 19 * std::sin(angle));
    QRadialGradient light(spot, 14);
    light.setColorAt(0, QColor(255, 230, 120, 230));
    light.setColorAt(1, QColor(255, 230, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(spot, 14, 14);
  }
  p.setPen(Qt::white);
  // The text is left-aligned to the right of the disc, whose right edge is at x = 76.
  QFont title("DejaVu Sans");
  title.setPixelSize(26);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(86, 10, kWidth - 90, 34), Qt::AlignLeft | Qt::AlignVCenter, "Corvane");
  QFont sub("DejaVu Sans");
  sub.setPixelSize(13);
  p.setFont(sub);
  p.setPen(QColor(210, 225, 250));
  p.drawText(QRect(88, 44, kWidth - 92, 30), Qt::AlignLeft | Qt::AlignVCenter, "install medium");
  return image;
}

// A 16-bit mono wave file of tones one after another (frequency in Hz, length in ms).
bool WriteWave(const std::string& path, const std::vector<std::pair<double, int>>& tones) {
  constexpr int kRate = 22050;
  std::vector<std::int16_t> samples;
  for (auto [hz, ms] : tones) {
    // Integer arithmetic: 880 Hz for 70 ms gives 22050 × 70 / 1000 = 1543 samples.
    int n = kRate * ms / 1000;
    for (int i = 0; i < n; ++i) {
      // The amplitude ramps linearly over the first and last 200 samples. Example: sample 100 of a
      // tone plays at half strength, and the peak 9000 stays well inside 16 bits.
      double fade = std::min(1.0, std::min(i, n - i) / 200.0);  // no clicks at the edges
      samples.push_back(static_cast<std::int16_t>(9000 * fade * std::sin(2 * M_PI * hz * i / kRate)));
    }
  }
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // Two bytes per mono 16-bit sample.
  std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::ofstream out(path, std::ios::binary);
  // The RIFF size 36 + bytes covers "WAVE", the 8-byte fmt header with its 16 bytes, and the
  // 8-byte data header. The fmt fields are PCM format 1, 1 channel, the rate, rate × 2 bytes per
  // second, block align 2 and 16 bits.
  out << "RIFF" << u32(36 + bytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1) << u32(kRate)
      << u32(kRate * 2) << u16(2) << u16(16) << "data" << u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo-pictures FOLDER\n");
    return 2;
  }
  // Without a display, Qt draws offscreen, unless the caller chose a platform.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const std::string dir = argv[1];
  bool ok = true;
  for (int frame = 0; frame <= 4; ++frame) {
    // Frame 0 is "logo.bmp" and the others are "logo1.bmp" to "logo4.bmp", matching FrameFile.
    std::string name = dir + "/logo" + (frame ? std::to_string(frame) : std::string()) + ".bmp";
    // ok is tested after the save, so every file is tried even when an earlier one failed.
    ok = Logo(frame).save(QString::fromStdString(name), "BMP") && ok;
  }
  ok = WriteWave(dir + "/change.wav", {{880, 70}}) && ok;
  ok = WriteWave(dir + "/exit.wav", {{660, 120}, {440, 180}}) && ok;
  if (!ok) std::fprintf(stderr, "make-demo-pictures: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
