// The wave's design-time editors with the real open media dialog, offscreen, answered by
// the scripted user.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "components/qdmediadialogs/qd_media_dialogs.h"
#include "components/qdwave/qd_wave_editors.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/application.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"

namespace corvane::components {
namespace {

using win32::testkit::Session;
namespace fs = std::filesystem;

// The exact question the editors ask; the scripted user must match it to answer the message box.
const wchar_t kQuestion[] = L"Do you wand the sond data to be part of the executable ?";

// Counts Modified calls, so tests can check that each confirmed edit reports once and a cancel
// reports nothing.
struct CountingDesigner : TFormDesigner {
  int modified = 0;
  void Modified() override { ++modified; }
};

class WaveEditors : public ::testing::Test {
 protected:
  // Each test gets its own folder, named after the test, holding two identical small wave files,
  // so the file dialog has real files to list.
  void SetUp() override {
    vcl::TMediaPlayer::SetFakeSinks(true);
    dir = corvane::testing::TestTempDir() + "/waves-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    std::string pcm(400, '\x80');
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // A 44-byte header plus 400 bytes of 8-bit silence. The RIFF size is 36 + 400, with PCM format
    // 1, one channel, 8000 samples and 8000 bytes a second, block align 1 and 8 bits.
    bytes = "RIFF" + u32(36 + 400) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) +
            u16(8) + "data" + u32(400) + pcm;
    std::ofstream(dir + "/bell.wav", std::ios::binary) << bytes;
    std::ofstream(dir + "/horn.wav", std::ios::binary) << bytes;
    a = new TQDWave(nullptr);
    b = new TQDWave(nullptr);
  }
  void TearDown() override {
    vcl::Free(a);
    vcl::Free(b);
  }

  // Finds the visible form named OpenDialog and reaches the Qt file dialog inside its window; null
  // when none is shown.
  static QFileDialog* OpenFileDialog() {
    for (vcl::TForm* f : vcl::TForm::Forms())
      if (f->Name() == "OpenDialog" && f->Visible())
        return win32::WidgetOf(f->Handle())->findChild<QFileDialog*>();
    return nullptr;
  }
  // The user picks name in the open dialog and confirms (or cancels: empty name).
  void Choose(const std::string& name, std::function<void(QFileDialog*)> check = nullptr) {
    // The action is queued with the scripted user and runs once the dialog is up inside the
    // editor's Execute. Choose must therefore be called before Edit.
    s.user().Do(
        [this, name, check] {
          QFileDialog* fd = OpenFileDialog();
          ASSERT_NE(fd, nullptr);
          if (check) check(fd);
          if (name.empty()) {
            fd->reject();
            return;
          }
          auto* view = fd->findChild<QListView*>("listView");
          auto* model = qobject_cast<QFileSystemModel*>(view->model());
          ASSERT_NE(model, nullptr);
          QModelIndex index;
          // The file model fills in the background, so the lookup is retried while events are
          // processed: up to 400 tries 5 ms apart, about two seconds.
          for (int i = 0;
               i < 400 && !(index = model->index(QString::fromStdString(dir + "/" + name))).isValid(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          ASSERT_TRUE(index.isValid()) << name;
          // Selecting the row and clicking Open acts as the user would, instead of setting the
          // name directly.
          view->selectionModel()->setCurrentIndex(
              index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
          fd->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
        },
        "choose " + name);
  }
  // The wave's bytes as a string, for comparing with the file's contents.
  std::string Bytes(const TQDWaveData* w) {
    return std::string(reinterpret_cast<const char*>(w->Data()), w->Size());
  }

  Session s{win32::ScreenMode::kDesktop};
  vcl::TApplication app;
  std::string dir, bytes;
  TQDWave* a = nullptr;
  TQDWave* b = nullptr;
  CountingDesigner designer;
};

// One editor over two components: a confirmed pick reaches both, Yes embeds, No links, and Cancel
// touches nothing.
TEST_F(WaveEditors, ThePropertyEditorEmbedsOrLinksTheChosenWaveInEverySelectedComponent) {
  TQDWaveDataProperty editor(&designer, {a, b}, WavePropertyOfQDWave());
  EXPECT_EQ(editor.GetValue(), "(Silence)");
  EXPECT_TRUE(editor.GetAttributes().Contains(paDialog));

  // A linked wave on a gives the dialog a starting folder and name to check; b stays empty until
  // the edit.
  TQDWaveData horn;
  horn.LoadFromFile(dir + "/horn.wav");
  horn.SetEmbedded(false);
  a->SetWave(&horn);
  ASSERT_EQ(a->Wave()->FileName(), dir + "/horn.wav");
  // The dialog starts in the current wave's folder with its name.
  Choose("bell.wav", [&](QFileDialog* fd) {
    EXPECT_EQ(fd->directory().absolutePath().toStdString(), fs::path(dir).string());
    EXPECT_EQ(fd->findChild<QLineEdit*>("fileNameEdit")->text().toStdString(), "horn.wav");
    EXPECT_EQ(fd->nameFilters(), (QStringList{"Wave files (*.wav)", "All files (*.*)"}));
  });
  // The answer is queued before Edit because the question comes after the dialog closes, within
  // the same call.
  s.user().AnswerMessageBox(kQuestion, L"Option", IDYES);
  editor.Edit();
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_EQ(designer.modified, 1);
  for (TQDWave* w : {a, b}) {
    EXPECT_TRUE(w->Wave()->Embedded());
    EXPECT_EQ(w->Wave()->FileName(), dir + "/bell.wav");
    EXPECT_EQ(Bytes(w->Wave()), bytes);
  }
  EXPECT_EQ(editor.GetValue(), dir + "/bell.wav");

  // No: linked, the name only.
  Choose("horn.wav");
  s.user().AnswerMessageBox(kQuestion, L"Option", IDNO);
  editor.Edit();
  EXPECT_EQ(designer.modified, 2);
  for (TQDWave* w : {a, b}) {
    EXPECT_FALSE(w->Wave()->Embedded());
    // After No the Assign goes through SetData on a linked wave, so the bytes are dropped and only
    // the name is kept.
    EXPECT_EQ(w->Wave()->Size(), 0);
    EXPECT_EQ(w->Wave()->FileName(), dir + "/horn.wav");
  }

  // Cancel changes nothing.
  Choose("");
  editor.Edit();
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  // The count stays at 2 because a cancelled pick returns before Modified is called.
  EXPECT_EQ(designer.modified, 2);
  EXPECT_EQ(a->Wave()->FileName(), dir + "/horn.wav");
}

// An empty value empties an embedded wave; a linked one keeps its name. Other texts
// change nothing.
TEST_F(WaveEditors, AnEmptyValueClearsOnlyTheBytes) {
  TQDWaveData embedded;
  embedded.LoadFromFile(dir + "/bell.wav");
  a->SetWave(&embedded);
  TQDWaveData linked;
  // linked takes embedded's name and bytes and is then flagged linked; SetWave copies through
  // SetData, so b keeps only the name.
  linked.Assign(&embedded);
  linked.SetEmbedded(false);
  b->SetWave(&linked);
  TQDWaveDataProperty on_a(&designer, {a}, WavePropertyOfQDWave());
  TQDWaveDataProperty on_b(&designer, {b}, WavePropertyOfQDWave());
  // A non-empty text goes to the base SetValue, which changes nothing, so neither the wave nor the
  // counter moves.
  on_a.SetValue("other.wav");
  EXPECT_EQ(designer.modified, 0);
  EXPECT_FALSE(a->Empty());
  on_a.SetValue("");
  on_b.SetValue("");
  EXPECT_EQ(designer.modified, 2);
  EXPECT_TRUE(a->Empty());
  EXPECT_EQ(on_a.GetValue(), "(Silence)");
  // b is linked and still has its name, so clearing its bytes leaves it non-empty.
  EXPECT_FALSE(b->Empty());
  EXPECT_EQ(on_b.GetValue(), dir + "/bell.wav");
}

TEST_F(WaveEditors, TheComponentEditorSwitchesAWaveToLinked) {
  TQDWaveEditor editor(a, &designer);
  Choose("bell.wav");
  s.user().AnswerMessageBox(kQuestion, L"Option", IDYES);
  editor.Edit();
  // ASSERT, so the switch that follows is known to start from embedded bytes.
  ASSERT_EQ(Bytes(a->Wave()), bytes);
  Choose("bell.wav");
  s.user().AnswerMessageBox(kQuestion, L"Option", IDNO);
  editor.Edit();
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_EQ(designer.modified, 2);
  EXPECT_FALSE(a->Wave()->Embedded());
  EXPECT_EQ(a->Wave()->Size(), 0);
  EXPECT_EQ(a->Wave()->Data(), nullptr);
  // Streamed: 00, the name, size 0.
  TMemoryStream out;
  a->Wave()->WriteData(out);
  // Flag, name length, name and size give 1 + 4 + n + 4 bytes, with no sound bytes after them.
  EXPECT_EQ(out.Bytes().size(), 9 + (dir + "/bell.wav").size());
}

TEST_F(WaveEditors, AreRegistered) {
  // Each call appends to the lists, so the test looks at the last entries rather than counting
  // them.
  RegisterQDWaveEditors();
  EXPECT_EQ(vcl::RegisteredPage("TQDWave"), "Tessaly");
  ASSERT_FALSE(RegisteredPropertyEditors().empty());
  const PropertyEditorRegistration& p = RegisteredPropertyEditors().back();
  EXPECT_EQ(p.property_type, "TQDWaveData");
  EXPECT_EQ(p.component_class, "");
  EXPECT_EQ(p.property_name, "");
  EXPECT_EQ(p.editor_class, "TQDWaveDataProperty");
  ASSERT_FALSE(RegisteredComponentEditors().empty());
  EXPECT_EQ(RegisteredComponentEditors().back().component_class, "TQDWave");
  EXPECT_EQ(RegisteredComponentEditors().back().editor_class, "TQDWaveEditor");
}

}  // namespace
}  // namespace corvane::components
