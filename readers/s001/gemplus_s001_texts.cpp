/*
 * Maps the S001 coupler's numeric status codes to English texts for GemErrorName. Codes without an
 * entry fall back to a generic text that carries the number, so every code gives a message. The
 * table also holds 300, the code the TagIT block operations set for a block outside the chip's
 * range.
 */
#include "readers/s001/gemplus_s001.h"

namespace corvane::readers {

namespace {

// Returns nullptr for any code without a case, which lets GemErrorName tell unknown codes apart.
// The texts are string literals, so the pointer stays valid after the call.
const char* S001Text(int code) {
  switch (code) {
    case 128: return "Unknown Type Of Tag";
    case 129: return "Incorrect Number Of Pages";
    case 130: return "Incorrect Block and/or Page Number Entry";
    case 131: return "Incompatible Number Of Pages To Be Returned With The Origin";
    case 133: return "Either Password 0 or 1";
    case 134: return "Wrong Chip Configuration With This Command";
    case 135: return "Synchronization Time Out: RF Is Not Turned On";
    case 136: return "No RF";
    case 140: return "Command Failed Because The EEPROM Is Faulty";
    case 141: return "Address Is Superior To 127";
    case 142: return "Number Of Words To Be Written Ranges From 1 to 3";
    case 143: return "Number Of Words To Be Read Ranges From 1 to 127";
    case 150: return "No Pins Allocated";
    case 160: return "Unknown or Incorrect Command";
    case 162: return "Incorrect Setup";
    case 163: return "Impossible In Trigger Mode";
    case 164: return "Incorrect Number Of Bytes In Data Field Of Command Frame";
    case 171: return "Missing LED Control Operand Field";
    case 192: return "Non Valid Tag ATR: Memory Size Bits ms[2..0] Not Supported";
    case 193: return "No Tag Detected";
    case 194: return "2 To Miller Period Superior To The Maximum Value";
    case 195: return "2 To Miller Period Superior To The Minimum Value";
    case 196: return "No Chip Found In The Field";
    case 197: return "Failure When Reading The Chip";
    case 198: return "Frame Disappeared";
    case 199: return "Incorrect Password";
    case 200: return "Not Written Properly";
    case 201: return "(C240) This Word Cannot Be Written Into B7P3";
    case 202: return "(C240) Locked Access Or Temporary Inhibition Chip";
    case 203: return "(C240) Error In Temporary Inhibition Wake Up";
    case 204: return "Collision";
    case 205: return "Impossible Read After Write";
    case 206: return "(C270) Wrong Number Of Locations";
    case 209: return "Block Number Not Recognized By The Chip";
    case 210: return "Block Protected";
    case 211: return "Failure To Lock The Chip";
    case 224: return "Several Chips Are In The Field";
    case 250: return "Login Failed";
    case 251: return "Clear Access Rights Failed";
    // This is kBlockOutOfRange from gemplus_s001_extra.cpp, which the component sets itself rather
    // than receiving it from the coupler.
    case 300: return "Block Size Is Outside The Range For This Chip";
    default: return nullptr;
  }
}

}  // namespace

// GemErrorName(193) gives "No Tag Detected", and GemErrorName(132), which has no case, gives
// "Unknown GemplusS001 Error Code: 132". Within this component, zero and negative codes are routed
// to the serial library's texts before they reach here.
std::string TGemplusS001::GemErrorName(int code) {
  if (const char* t = S001Text(code)) return t;
  return "Unknown GemplusS001 Error Code: " + std::to_string(code);
}

}  // namespace corvane::readers
