// The autorun menu `lumbrel`: run from an install medium, it shows the menu its folder
// holds ("Lumbrel.ini", or the menu named on the command line).
#include <QApplication>

#include "automenu/form1.h"
#include "automenu/fs_text.h"
#include "platform/win32/ui/layer.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::wstring command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += L' ';
    command_line += corvane::automenu::FromFsBytes(argv[i]);
  }
  corvane::win32::SetScreenMode(corvane::win32::ScreenMode::kDesktop);
  return corvane::automenu::LumbrelMain(corvane::automenu::PlaceOfThisProgram(), command_line);
}
