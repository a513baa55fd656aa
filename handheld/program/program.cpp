#include "handheld/program/program.h"

#include "handheld/driver/driver_ui.h"
#include "handheld/odbc/message_sink.h"

namespace corvane::handheld {
namespace {

// Made before main, as the program's globals are, so it outlives what the run makes.
ProgramState g_state;

}  // namespace

ProgramState& State() { return g_state; }

void Reset() {
  g_state = ProgramState{};
  corvane::driver::SetDriverMessageBoxHook(nullptr);
  SetMessageSink(nullptr);
}

OdbcConnection* ProgramDatabase() { return g_state.objects.g_Database.get(); }

}  // namespace corvane::handheld
