// libmodbus as a Modbus RTU server behind a pseudo-terminal, for tests and benchmarks
// against an independent implementation of the protocol.
//
// Two pseudo-terminal pairs joined by a relay thread: the server opens one slave side,
// the client the other (client_path()). libmodbus stays silent to slave address 0 (a
// broadcast), so the server rewrites the address of each request it receives to its own
// before it answers; its replies carry address 1, which our client does not compare.
#pragma once

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/serial/pty.h"

namespace corvane::readers::testing {

class LibmodbusServer {
 public:
  static constexpr int kSlave = 1;

  // Holding registers start..start+count-1.
  LibmodbusServer(int start, int count) {
    ok_ = serial::OpenPtyPair(&client_) && serial::OpenPtyPair(&server_);
    if (!ok_) return;
    mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, static_cast<unsigned>(start),
                                                static_cast<unsigned>(count), 0, 0);
    ctx_ = modbus_new_rtu(server_.slave_path.c_str(), 19200, 'N', 8, 1);
    ok_ = mapping_ && ctx_ && modbus_set_slave(ctx_, kSlave) == 0 && modbus_connect(ctx_) == 0;
    // The server loop looks at its stop flag at least every 100 ms.
    if (ok_) modbus_set_indication_timeout(ctx_, 0, 100000);
    if (!ok_) return;
    relay_ = std::thread([this] { Relay(); });
    serve_ = std::thread([this] { Serve(); });
  }
  ~LibmodbusServer() {
    stop_ = true;
    if (relay_.joinable()) relay_.join();
    // The relay has closed the server's master: its read fails and the loop ends.
    if (serve_.joinable()) serve_.join();
    if (ctx_) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
    if (mapping_) modbus_mapping_free(mapping_);
    serial::ClosePtyPair(&client_);
    serial::ClosePtyPair(&server_);
  }
  bool ok() const { return ok_; }
  const std::string& client_path() const { return client_.slave_path; }
  // Registers by address (read after the client's call returned).
  std::uint16_t& reg(int address) { return mapping_->tab_registers[address - mapping_->start_registers]; }

 private:
  void Relay() {
    std::uint8_t buf[512];
    while (!stop_) {
      pollfd p[2] = {{client_.master, POLLIN, 0}, {server_.master, POLLIN, 0}};
      if (::poll(p, 2, 10) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n > 0) (void)!::write(i == 0 ? server_.master : client_.master, buf, static_cast<std::size_t>(n));
      }
    }
    serial::ClosePtyMaster(&server_);
  }
  void Serve() {
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_) {
      int rc = modbus_receive(ctx_, query);
      if (rc > 0) {
        query[0] = kSlave;  // answer requests to address 0 as our own
        modbus_reply(ctx_, query, rc, mapping_);
      } else if (rc < 0 && stop_) {
        break;
      }
    }
  }

  serial::PtyPair client_, server_;
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread relay_, serve_;
  bool ok_ = false;
};

}  // namespace corvane::readers::testing
