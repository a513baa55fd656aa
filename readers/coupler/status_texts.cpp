/*
 * Maps result codes to display texts. One status table serves both paths. The desktop path returns
 * narrow text and uses the serial library's texts for 0 and below. The handheld path builds wide
 * texts and narrows them. Status and port codes missing from these tables get a text that carries
 * the number.
 */
#include "readers/coupler/status_texts.h"

#include "platform/serial/com_port.h"

namespace corvane::readers {

namespace {

// Returns nullptr for any code not in the table, so each caller adds its own fallback text. The
// handheld path checks code 55 before it reaches this table.
const char* S011Text(int code) {
  switch (code) {
    case 128: return "Unknown Type Of Tag!";
    case 129: return "Incorrect Number Of Pages!";
    case 130: return "Incorrect Block and/or Page Number Entry";
    case 131: return "Incompatible Number Of Pages To Be Returned With The Origin";
    case 133: return "Either Password 0 or 1";
    case 134: return "Impossible With A C210 Tag";
    case 135: return "Synchronization Time Out: RF Is Not Turned On!";
    case 140: return "Command Failed Because The EEPROM Is Faulty";
    case 141: return "Address Is Superior To 127";
    case 142: return "Number Of Words To Be Written Ranges From 1 to 3";
    case 143: return "Number Of Words To Be Read Ranges From 1 to 127";
    case 150: return "No Pins Allocated!";
    case 160: return "Unknown or Incorrect Command - Serial Port Cannot Be Opened - Incorrect Frame Length";
    case 162: return "Incorrect Setup";
    case 163: return "Impossible In Trigger Mode";
    case 164: return "Incorrect Number Of Bytes In Data Field Of Command Frame";
    case 171: return "Missing LED Control Operand Field";
    case 192: return "Non Valid Tag ATR: Memory Size Bits ms[2..0] Not Supported!";
    case 193: return "No Tag Detected";
    case 194: return "2 To Miller Period Superior To The Maximum Value";
    case 195: return "2 To Miller Period Superior To The Minimum Value";
    case 196: return "Neither A Short Nor A Long Listening Window Found";
    case 197: return "Read Ok - Failed CRC-16 Check";
    case 198: return "Frame Disappeared";
    case 199: return "Incorrect Password!";
    case 200: return "Not Written Properly!";
    case 201: return "This Word Cannot Be Written Into B7P3!";
    case 250: return "Login Failed!";
    case 251: return "Clear Access Rights Failed!";
    default: return nullptr;
  }
}

// Widen and Narrow convert one character at a time with no encoding. Each character keeps its
// value on widening, and Narrow keeps only the low 8 bits of each wide character. All texts here
// are plain ASCII.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const std::wstring& s) {
  std::string out;
  out.reserve(s.size());
  for (wchar_t c : s) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

std::string GemErrorName(int code) {
  if (const char* t = S011Text(code)) return t;
  return "Unknown GemplusS011 Error Code: " + std::to_string(code);
}

std::wstring GemErrorNameCE(int code) {
  // Code 55 has a text only on the handheld path. GemErrorName gives 55 the unknown-code text.
  if (code == 55) return L"COM Port Already Is In Use. Stop Active Sync.";
  if (const char* t = S011Text(code)) return Widen(t);
  return L"Unknown GemplusS011 Error Code: " + std::to_wstring(code);
}

std::wstring ComErrorNameCE(int code) {
  switch (code) {
    // Only -1, -2, -3 and -8 have their own texts. Every other code of 0 or below, including 0,
    // gets the unknown-port text with its number.
    case -1: return L"General Communications Port Error";
    case -2: return L"The Communications Port Is Invalid Or Not Open.";
    case -3: return L"The Communications Port Is Already Being Used.";
    case -8:
      return L"The Communications Port Is Not Unable To Communicate With The Tag Reader.  Check The Power Supply "
             L"As Well As All Cables.";
    default: return L"Unknown Communications Port Error Code: " + std::to_wstring(code);
  }
}

std::string S011ResultText(int code) {
  // 0 falls on the port side, so its text comes from ComResultText. Example: 197 gives "Read Ok -
  // Failed CRC-16 Check".
  return code <= 0 ? std::string(corvane::serial::ComResultText(code)) : GemErrorName(code);
}

std::string HandheldResultText(int code) {
  return Narrow(code <= 0 ? ComErrorNameCE(code) : GemErrorNameCE(code));
}

}  // namespace corvane::readers
