#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>

#include "quillory/updates/update_state.hpp"

namespace quillory::host {

// The open device session (the device itself arrives with the HID bridge).
struct Connection {
  std::uint64_t last_session = 0;
};

struct HardwareState {
  std::mutex mutex;
  Connection connection;
  // Shared by the firmware guard, the application installer and the window-close rule.
  std::atomic<bool> update_in_progress{false};
};

using updates::AppUpdates;
using updates::UpdateStatus;

// Shared state objects, created once at start-up and reachable from every command handler.
// Registering a type twice, or asking for one never registered, is a programming error.
class StateRegistry {
 public:
  template <class T>
  T& manage(std::unique_ptr<T> state) {
    auto [it, inserted] = objects_.try_emplace(std::type_index(typeid(T)), std::move(state));
    if (!inserted) die("state object registered twice");
    return *static_cast<T*>(it->second.get());
  }

  template <class T>
  T& get() const {
    const auto it = objects_.find(std::type_index(typeid(T)));
    if (it == objects_.end()) die("state object missing");
    return *static_cast<T*>(it->second.get());
  }

 private:
  struct Holder {
    template <class T>
    Holder(std::unique_ptr<T> object)  // NOLINT(google-explicit-constructor)
        : pointer(object.release()), destroy([](void* p) { delete static_cast<T*>(p); }) {}
    Holder(Holder&& other) noexcept : pointer(other.pointer), destroy(other.destroy) {
      other.pointer = nullptr;
    }
    Holder(const Holder&) = delete;
    ~Holder() {
      if (pointer != nullptr) destroy(pointer);
    }
    void* get() const { return pointer; }
    void* pointer;
    void (*destroy)(void*);
  };

  [[noreturn]] static void die(const char* what) {
    std::cerr << "quillory: " << what << "\n";
    std::abort();
  }

  std::map<std::type_index, Holder> objects_;
};

}  // namespace quillory::host
