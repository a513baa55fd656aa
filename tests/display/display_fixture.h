// The fixture of the tests that drive the real programs on a private X display: Xvfb with
// the pointer in a corner, a private user (home, runtime folder) with nothing set up, and
// the screen kept when a test fails.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "tests/display/display_kit.h"

namespace corvane::display {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    x_ = std::make_unique<Xvfb>(1024, 768);
    ASSERT_TRUE(x_->Available()) << "Xvfb did not start; see " << x_->Folder();
    // The pointer is drawn into the screen: it waits in a corner, off every window.
    x_->Xdotool({"mousemove", "--sync", "1023", "767"});
    NewHome();
  }
  // What the display showed, and what the X server wrote, when the test failed.
  void TearDown() override {
    if (!HasFailure() || !x_ || !x_->Available()) return;
    if (auto s = x_->Read()) {
      s->SavePpm(x_->Folder() + "/failure.ppm");
      std::fprintf(stderr, "screen at the failure: %s/failure.ppm\n", x_->Folder().c_str());
    }
    std::ifstream log(x_->Folder() + "/xvfb.log");
    std::fprintf(stderr, "the X server %s wrote:\n%s\n", x_->Display().c_str(),
                 std::string(std::istreambuf_iterator<char>(log), {}).c_str());
  }
  // A private user with nothing set up yet.
  void NewHome() {
    home_ = MakeFolder("home");
    runtime_ = home_ + "/run";
    ::mkdir(runtime_.c_str(), 0700);
  }
  // Its environment: no settings, no data sources, silent sound.
  std::map<std::string, std::string> Env() const {
    return {{"HOME", home_},
            {"XDG_CONFIG_HOME", home_ + "/config"},
            {"XDG_RUNTIME_DIR", runtime_},
            {"ODBCINI", home_ + "/odbc.ini"},
            {"CORVANE_SETTINGS", ""},
            {"SDL_AUDIODRIVER", "dummy"}};
  }

  std::unique_ptr<Xvfb> x_;
  std::string home_, runtime_;
};

}  // namespace corvane::display
