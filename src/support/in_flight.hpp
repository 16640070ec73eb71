// Keys of the work under way that must not run twice at once (the invoice of one berita acara):
// a key is claimed before the work and released when it ends, however it ends.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace cvv {

class InFlight {
 public:
  // False when the key is already claimed.
  bool claim(const std::string& key) {
    std::lock_guard l(m_);
    return keys_.insert(key).second;
  }
  void release(const std::string& key) {
    std::lock_guard l(m_);
    keys_.erase(key);
  }

  // Holds one claimed key and releases it when it goes out of scope.
  class Claim {
   public:
    Claim(InFlight& set, std::string key) : set_(set), key_(std::move(key)) {}
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { set_.release(key_); }

   private:
    InFlight& set_;
    std::string key_;
  };

 private:
  std::mutex m_;
  std::set<std::string> keys_;
};

}  // namespace cvv
