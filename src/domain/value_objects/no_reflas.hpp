#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace cvv::domain {

// A delivery number: trimmed of Unicode white space, upper-cased, never empty.
class NoReflas {
 public:
  static std::expected<NoReflas, std::string> create(std::string_view text);
  const std::string& value() const { return value_; }
  bool equals(const NoReflas& other) const { return value_ == other.value_; }
  const std::string& to_string() const { return value_; }

 private:
  explicit NoReflas(std::string v) : value_(std::move(v)) {}
  std::string value_;
};

// Unicode helpers shared by the domain: White_Space trimming and full upper-casing.
std::string trim_unicode(std::string_view text);
std::string to_upper_unicode(std::string_view text);

}  // namespace cvv::domain
