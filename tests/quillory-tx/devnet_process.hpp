/*
 * Starts the devnet program as a child process for tests and talks to it over loopback HTTP. The
 * constructor makes a temporary folder and writes the genesis notes into it. It then forks and
 * execs the program with its standard output piped back, and reads the first printed line to learn
 * the port the program bound. The destructor terminates and reaps the child, closes the pipe and
 * deletes the folder. Every request helper targets that port, so port_ stays 0 and requests go
 * nowhere useful when any setup step fails.
 */
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "loopback_http.hpp"

// The real quillory-devnet program on a free loopback port, over a fresh ledger in a temporary
// folder, stopped with SIGTERM when the object goes.
namespace quillory::tx::test {

class DevnetProcess {
 public:
  DevnetProcess(const std::vector<uint8_t>& genesis_notes, unsigned start_height = 0) {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be the string's own
    // writable buffer.
    dir_ = (std::filesystem::temp_directory_path() / "tx-devnet-XXXXXX").string();
    if (!mkdtemp(dir_.data())) return;
    const std::string notes = dir_ + "/genesis-notes.jam";
    if (FILE* f = std::fopen(notes.c_str(), "wb")) {
      std::fwrite(genesis_notes.data(), 1, genesis_notes.size(), f);
      std::fclose(f);
    }
    const std::string data = dir_ + "/data";
    const std::string height = std::to_string(start_height);
    int out[2];
    if (pipe(out) != 0) return;
    child_ = fork();
    // In the child, stdout goes into the pipe so the parent can read the listening line. If execl
    // fails, the child exits with 127 rather than running on as a copy of the test.
    if (child_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execl(QUILLORY_DEVNET_BIN, "quillory-devnet", "--port", "0", "--data", data.c_str(),
            "--block-interval", "0", "--no-price", "--start-height", height.c_str(),
            "--genesis-notes", notes.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent drops its copy of the write end so that reading sees end-of-file if the child
    // dies without printing.
    close(out[1]);
    lines_ = fdopen(out[0], "r");
    char line[512] = {};
    // Only the first line is read; if it does not match this pattern, port_ keeps 0.
    if (lines_ && fgets(line, sizeof line, lines_))
      std::sscanf(line, "quillory-devnet listening on http://127.0.0.1:%u", &port_);
  }
  ~DevnetProcess() {
    if (child_ > 0) {
      kill(child_, SIGTERM);
      int status = 0;
      // Reaping the child before remove_all keeps the program from writing into a folder that is
      // being deleted.
      waitpid(child_, &status, 0);
    }
    if (lines_) fclose(lines_);
    std::filesystem::remove_all(dir_);
  }
  DevnetProcess(const DevnetProcess&) = delete;
  DevnetProcess& operator=(const DevnetProcess&) = delete;

  unsigned port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // One HTTP/1.0 exchange; the body of the answer parsed as JSON (discarded when it is not).
  nlohmann::json request(const std::string& method, const std::string& path,
                         const std::string& body = {}) const {
    const std::string head = method + " " + path +
                             " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n";
    const std::string answer = quillory::test::loopback_http(port_, head + body);
    const auto split = answer.find("\r\n\r\n");
    // Without the blank line that ends the headers there is no body, and this is reported like
    // unparsable JSON: as a discarded value.
    if (split == std::string::npos) return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(answer.substr(split + 4), nullptr, false);
  }
  nlohmann::json submit(const std::vector<uint8_t>& raw_jam) const {
    return request("POST", "/devnet/submit", std::string(raw_jam.begin(), raw_jam.end()));
  }
  void mine(unsigned count = 1) const {
    request("POST", "/devnet/mine", nlohmann::json{{"count", count}}.dump());
  }
  nlohmann::json notes_of(const std::string& address) const {
    return request("GET", "/devnet/notes/" + address);
  }

 private:
  std::string dir_;
  pid_t child_ = -1;
  FILE* lines_ = nullptr;
  unsigned port_ = 0;
};

}  // namespace quillory::tx::test
