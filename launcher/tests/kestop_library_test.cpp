// The built shared library, loaded as an outside program loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/win32/kernel/types.h"

namespace {

TEST(KestopLibrary, ExportsLaunchAppOnly) {
  void* lib = ::dlopen(KESTOP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  using LaunchAppFn = BOOL (*)(LPCWSTR);
  auto launch = reinterpret_cast<LaunchAppFn>(::dlsym(lib, "LaunchApp"));
  ASSERT_NE(launch, nullptr) << ::dlerror();
  EXPECT_EQ(launch(L"\\Corvane\\NoSuchProgram.exe"), FALSE);
  // The shell layer and the kernel inside stay private to the library.
  for (const char* hidden :
       {"_Z14ShellExecuteExP16SHELLEXECUTEINFO", "_Z12SetLastErrorj",
        "_ZN7corvane5win3210SetSpawnerESt8functionIFiRKNS0_12SpawnRequestEEE",
        "_ZN7corvane4base13MapDevicePathERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"}) {
    EXPECT_EQ(::dlsym(lib, hidden), nullptr) << hidden;
  }
  ::dlclose(lib);
}

}  // namespace
