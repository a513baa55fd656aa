/*
 * Simulates the coupler's firmware. OnHostBytes gathers host bytes in pending_, cuts them into
 * CRC-checked request frames, records each request and passes it to ApplyFault. ApplyFault takes
 * the front queued fault, which either replaces the reply outright or lets Answer run the
 * command's handler from handlers_ and then alters the encoded frame. The constructor fills
 * handlers_ with the C240 command set. Tag commands run their body through TagCommand, which
 * checks the RF field and the tag, counts a transaction and drops the login once the tag has left
 * the field.
 */
#include "sim/coupler/coupler_firmware.h"

#include <algorithm>

namespace corvane::sim {

namespace {

// The simulator keeps its own CRC, so that a reader's CRC is checked against an
// independent one.
std::uint16_t Crc16(const std::uint8_t* p, std::size_t n) {
  // Starts from zero, takes each byte's bits lowest first with a right shift and applies no final
  // XOR; EncodeReply and OnHostBytes both carry the result high byte first.
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

// A bare status reply carries no data; Ok always uses status 0, the success value.
CouplerReply Status(std::uint8_t s) { return CouplerReply{s, {}}; }
CouplerReply Ok(std::vector<std::uint8_t> data = {}) { return CouplerReply{0, std::move(data)}; }

}  // namespace

CouplerFirmware::CouplerFirmware(CouplerModel model) : model_(model) {
  // Only the S001 reports version 3.2; the S011 keeps the 2.10 set in the class.
  if (model_ == CouplerModel::kS001) {
    version_major = 3;
    version_minor = 2;
  }
  // Runs in the constructor so the table is complete before any request; a SetHandler call made
  // later replaces these entries.
  InstallC240Commands();
}

void CouplerFirmware::SetHandler(std::uint8_t command, Handler handler) {
  handlers_[command] = std::move(handler);
}

void CouplerFirmware::InjectFault(const Fault& fault, int times) {
  // A count of zero queues nothing. A negative count is never decremented by ApplyFault, so that
  // fault stays at the front for good and hides any fault queued behind it.
  if (times != 0) faults_.emplace_back(fault, times);
}

std::optional<CouplerReply> CouplerFirmware::TagCommand(const CouplerRequest&, std::uint8_t no_tag_status,
                                                        const std::function<CouplerReply()>& body) {
  // RF off is checked before presence, so with the field off and no tag the reply is kRfOff; in
  // neither case does the body run or a transaction get counted.
  if (!rf_on) return Status(status::kRfOff);
  if (!tag_.in_field()) return Status(no_tag_status);
  CouplerReply reply = body();
  tag_.CountTransaction();
  // The transaction is counted after the body, so this reply still goes out if the tag leaves the
  // field with it; the login is lost, and clearing the access rights then needs a fresh 0x02.
  if (!tag_.in_field()) logged_in = false;
  return reply;
}

void CouplerFirmware::InstallC240Commands() {
  // 0x00: tag type, or (data 0x10) the presence check.
  SetHandler(0x00, [](CouplerFirmware& fw, const CouplerRequest& r) -> std::optional<CouplerReply> {
    if (r.data.size() != 1) return Status(status::kBadDataLength);
    // Data 0x10 is the presence check and needs RF and a tag, answering kNoListeningWindow when
    // there is none; any other byte is only stored as the setting and needs neither.
    if (r.data[0] == 0x10) {
      return fw.TagCommand(r, status::kNoListeningWindow, [&] { return Ok({fw.presence_type}); });
    }
    fw.tag_type_setting = r.data[0];
    return Ok();
  });
  // 0x01: read one page (count 1) or one block (page 0, count 4).
  SetHandler(0x01, [](CouplerFirmware& fw, const CouplerRequest& r) -> std::optional<CouplerReply> {
    if (r.data.size() != 2) return Status(status::kBadDataLength);
    // The address byte packs the block in its high nibble and the page in its low one: 0x23 is
    // block 2, page 3.
    const int block = r.data[0] >> 4, page = r.data[0] & 0x0F, count = r.data[1];
    if (block >= C240Tag::kBlocks || page >= C240Tag::kPagesPerBlock)
      return Status(status::kIncorrectBlockPage);
    // Count 4 from page 0 returns the whole block, 4 × kPageBytes bytes; count 4 from any other
    // page, or any other count, is refused.
    if (count != 1 && !(count == 4 && page == 0)) return Status(status::kIncorrectPages);
    return fw.TagCommand(r, status::kNoTagDetected, [&] {
      const std::uint8_t* p = fw.tag_.Page(block, page);
      return Ok(std::vector<std::uint8_t>(p, p + count * C240Tag::kPageBytes));
    });
  });
  // 0x02: login with the tag password (selector 0x08).
  SetHandler(0x02, [](CouplerFirmware& fw, const CouplerRequest& r) -> std::optional<CouplerReply> {
    if (r.data.size() != 9) return Status(status::kBadDataLength);
    return fw.TagCommand(r, status::kNoTagDetected, [&] {
      // Takes a selector byte, then eight password bytes. A failed or wrong-selector login clears
      // an earlier one. The outcome travels in DATA (judged_ok or judged_refused) while the status
      // stays 0.
      fw.logged_in = r.data[0] == 0x08 && fw.tag_.PasswordMatches(r.data.data() + 1);
      return Ok(fw.logged_in ? fw.judged_ok : fw.judged_refused);
    });
  });
  // 0x03: write one page (address + 8), or clear the access rights (address 0x01).
  SetHandler(0x03, [](CouplerFirmware& fw, const CouplerRequest& r) -> std::optional<CouplerReply> {
    if (r.data.size() != 9) return Status(status::kBadDataLength);
    const std::uint8_t address = r.data[0];
    // Bit 3 marks a page write, bits 4–7 give the block, bits 0–1 the page, and bit 2 must be
    // clear: 0x2A writes block 2, page 2. Without bit 3, only 0x01 is accepted.
    const bool page_write = (address & 0x08) != 0;
    const int block = address >> 4, page = address & 0x03;
    if (!page_write && address != 0x01) return Status(status::kIncorrectBlockPage);
    if (block >= C240Tag::kBlocks || (address & 0x04)) return Status(status::kIncorrectBlockPage);
    return fw.TagCommand(r, status::kNoTagDetected, [&] {
      if (!page_write) {
        // Clearing the access rights needs a login first.
        if (!fw.logged_in) return Ok(fw.judged_refused);
        // Overwrites block 0, page 1 with the eight data bytes. Like a page write it calls
        // on_tag_written, but it answers with judged DATA instead of none.
        std::copy(r.data.begin() + 1, r.data.end(), fw.tag_.Page(0, 1));
        if (fw.on_tag_written) fw.on_tag_written();
        return Ok(fw.judged_ok);
      }
      // A page write needs no login and answers with empty data.
      std::copy(r.data.begin() + 1, r.data.end(), fw.tag_.Page(block, page));
      if (fw.on_tag_written) fw.on_tag_written();
      return Ok();
    });
  });
  // 0x07: LED (operand 0x30, value).
  SetHandler(0x07, [](CouplerFirmware& fw, const CouplerRequest& r) -> std::optional<CouplerReply> {
    // A wrong length and a wrong operand both get kMissingLedOperand, never kBadDataLength.
    if (r.data.size() != 2 || r.data[0] != 0x30) return Status(status::kMissingLedOperand);
    fw.led = r.data[1];
    // Every LED set is logged, repeated values included.
    fw.led_log.push_back(fw.led);
    return Ok();
  });
  SetHandler(0x09, [](CouplerFirmware& fw, const CouplerRequest& r) -> std::optional<CouplerReply> {
    if (!r.data.empty()) return Status(status::kBadDataLength);
    return Ok({fw.inputs});
  });
  SetHandler(0x0B, [](CouplerFirmware& fw, const CouplerRequest& r) -> std::optional<CouplerReply> {
    if (!r.data.empty()) return Status(status::kBadDataLength);
    return Ok({fw.version_major, fw.version_minor});
  });
  SetHandler(0x0C, [](CouplerFirmware& fw, const CouplerRequest&) -> std::optional<CouplerReply> {
    fw.rf_on = true;
    return Ok();
  });
  SetHandler(0x0D, [](CouplerFirmware& fw, const CouplerRequest&) -> std::optional<CouplerReply> {
    fw.rf_on = false;
    // Switching RF off also ends the login; neither RF command checks its data.
    fw.logged_in = false;
    return Ok();
  });
}

std::optional<CouplerReply> CouplerFirmware::Answer(const CouplerRequest& request) {
  auto it = handlers_.find(request.command);
  // An unknown command byte still gets a reply, status kUnknownCommand; only a handler returning
  // nullopt means no reply.
  if (it == handlers_.end()) return Status(status::kUnknownCommand);
  return it->second(*this, request);
}

std::vector<std::uint8_t> CouplerFirmware::EncodeReply(const CouplerReply& reply) {
  // Lays out start byte 0x02, 0x00, status, LEN and data, then the CRC over every byte but the
  // start byte, high byte first. Ok() with no data makes 6 bytes.
  std::vector<std::uint8_t> f(reply.data.size() + 4);
  f[0] = 0x02;
  f[1] = 0x00;
  f[2] = reply.status;
  f[3] = static_cast<std::uint8_t>(reply.data.size());
  std::copy(reply.data.begin(), reply.data.end(), f.begin() + 4);
  const std::uint16_t crc = Crc16(f.data() + 1, f.size() - 1);
  f.push_back(static_cast<std::uint8_t>(crc >> 8));
  f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return f;
}

std::vector<std::uint8_t> CouplerFirmware::ApplyFault(const CouplerRequest& request) {
  std::optional<Fault> fault;
  // Each reply spends one use of the front fault; a positive count reaching zero pops it, so times
  // 2 spoils two replies in a row.
  if (!faults_.empty()) {
    fault = faults_.front().first;
    int& left = faults_.front().second;
    if (left > 0 && --left == 0) faults_.pop_front();
  }
  // Silence, a chosen status and noise return before Answer, so the handler never runs, though
  // OnHostBytes has already recorded the request.
  if (fault && fault->kind == FaultKind::kSilence) return {};
  if (fault && fault->kind == FaultKind::kStatus) return EncodeReply(Status(fault->status));
  if (fault && fault->kind == FaultKind::kNoise) return std::vector<std::uint8_t>(fault->noise_bytes, 0xFF);
  std::optional<CouplerReply> reply = Answer(request);
  // A handler's nullopt gives no reply under any fault, and the fault's use is still spent.
  if (!reply) return {};
  // Trims the data before encoding, so LEN and CRC match the shorter data; a negative keep_bytes
  // counts as 0.
  if (fault && fault->kind == FaultKind::kShortData)
    reply->data.resize(
        std::min<std::size_t>(reply->data.size(), static_cast<std::size_t>(std::max(fault->keep_bytes, 0))));
  std::vector<std::uint8_t> bytes = EncodeReply(*reply);
  if (!fault) return bytes;
  switch (fault->kind) {
    // Flips bits in the CRC's low byte, the frame's last.
    case FaultKind::kBadCrc: bytes.back() ^= 0x5A; break;
    case FaultKind::kCutOff:
      // With the default keep_bytes of 4, only the start byte, 0x00, status and LEN go out.
      bytes.resize(
          std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(fault->keep_bytes, 0))));
      break;
    case FaultKind::kHangUp:
      bytes.resize(
          std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(fault->keep_bytes, 0))));
      // Read and reset by TakeHangUp, which the device calls once the reply bytes are queued.
      hang_up_ = true;
      break;
    case FaultKind::kStrayBytes: bytes.insert(bytes.begin(), fault->stray.begin(), fault->stray.end()); break;
    default: break;
  }
  return bytes;
}

std::vector<std::vector<std::uint8_t>> CouplerFirmware::OnHostBytes(const std::uint8_t* data, std::size_t n) {
  std::vector<std::vector<std::uint8_t>> out;
  // Bytes may arrive split across calls; pending_ keeps a partial frame until the rest comes.
  pending_.insert(pending_.end(), data, data + n);
  for (;;) {
    auto start = std::find(pending_.begin(), pending_.end(), std::uint8_t{0x02});
    // Drops bytes ahead of the next start byte 0x02, so noise between frames is skipped.
    pending_.erase(pending_.begin(), start);
    if (pending_.size() < 4) break;
    // LEN at index 3 gives the frame's size: start byte, byte 1, command, LEN, data and two CRC
    // bytes, so LEN 2 makes 8 bytes.
    const std::size_t frame = pending_[3] + 6u;
    if (pending_.size() < frame) break;
    // The CRC covers index 1 through the last data byte and is compared high byte first, matching
    // EncodeReply.
    const std::uint16_t crc = Crc16(pending_.data() + 1, frame - 3);
    if (crc != pending_[frame - 2] * 256 + pending_[frame - 1]) {
      pending_.erase(pending_.begin());  // not a frame: look for the next start byte
      continue;
    }
    CouplerRequest request{pending_[2],
                           std::vector<std::uint8_t>(pending_.begin() + 4, pending_.begin() + frame - 2)};
    pending_.erase(pending_.begin(), pending_.begin() + frame);
    // Recorded before any fault, so requests() also lists requests that were silenced or answered
    // by a fault.
    requests_.push_back(request);
    // One entry per good frame, in arrival order; an entry may be empty, meaning no reply.
    out.push_back(ApplyFault(request));
  }
  return out;
}

}  // namespace corvane::sim
