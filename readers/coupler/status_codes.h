// The coupler's status codes and the components' own result codes, each named once for the
// readers and the programs. The simulated firmware (sim/coupler) keeps its own numbers on
// purpose: the coupler's model must not share the readers' constants, so that a wrong
// number on either side shows in the tests that run one against the other. A STATUS byte at
// or above kFirstStatusCode is a status; the texts are in status_texts.h.
#pragma once

#include <cstdint>

namespace corvane::readers {

constexpr std::uint8_t kFirstStatusCode = 0x80;  // STATUS at or above: the coupler's status code

// clang-format off
// Coupler status codes (S001 and S011).
constexpr int kStatusIncorrectPages        = 129;  // 0x81
constexpr int kStatusIncorrectBlockPage    = 130;  // 0x82
constexpr int kStatusRfOff                 = 135;  // 0x87 synchronisation time-out, RF not on
constexpr int kStatusUnknownCommand        = 160;  // 0xA0
constexpr int kStatusBadDataLength         = 164;  // 0xA4
constexpr int kStatusMissingLedOperand     = 171;  // 0xAB
constexpr int kStatusNoTagDetected         = 193;  // 0xC1
// 0xC4: no listening window found; the S001's texts call it "no chip found in the field".
constexpr int kStatusNoListeningWindow     = 196;
constexpr int kStatusIncorrectPassword     = 199;  // 0xC7
constexpr int kStatusLockedChip            = 202;  // 0xCA S001: locked access or inhibited chip
constexpr int kStatusBlockNotRecognized    = 209;  // 0xD1 S001 C220 / TagIT
constexpr int kStatusBlockProtected        = 210;  // 0xD2 S001 C220 / TagIT

// Component codes: positive results that are not a coupler status.
// 197: a reply cut short, failing its CRC or carrying no usable answer (the S001's texts
// call it "Failure When Reading The Chip").
constexpr int kReplyCrcMismatch            = 197;
constexpr int kLoginFailed                 = 250;
constexpr int kClearAccessRightsFailed     = 251;
// clang-format on

}  // namespace corvane::readers
