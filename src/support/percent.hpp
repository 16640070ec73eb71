// RFC 3986 percent-encoding and the one builder of query strings: outside input never reaches
// a URL unencoded.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv::percent {

// Encodes every byte but the unreserved characters ALPHA / DIGIT / "-" / "." / "_" / "~".
std::string encode(std::string_view text);

// Decodes "%XX" escapes; a "%" not followed by two hex digits stays as it is. With
// plus_as_space, "+" becomes a blank (form encoding).
std::string decode(std::string_view text, bool plus_as_space = false);

// "a=1&b=x%20y" from ordered pairs; empty when there are none.
class QueryString {
 public:
  QueryString& add(std::string_view key, std::string_view value);
  bool empty() const { return pairs_.empty(); }
  std::string str() const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace cvv::percent
