// Build-time tool: turns a directory of built UI files into a C++ source holding the asset
// table (sorted by key, so that lookups can bisect). The output is rewritten only when it
// changes, so an unchanged UI costs no recompilation.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A string literal of the bytes: printable characters as they are, everything else as a
// three-digit octal escape (never ambiguous with a following digit).
static void write_literal(std::ostream& out, const std::string& bytes) {
  out << '"';
  std::size_t col = 0;
  for (unsigned char c : bytes) {
    if (col >= 120) {
      out << "\"\n\"";
      col = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << static_cast<char>(c);
      ++col;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out << buf;
      col += 4;
    }
  }
  out << '"';
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_assets OUTPUT.cpp UI_DIST FALLBACK_DIR\n";
    return 2;
  }
  fs::path output = argv[1];
  fs::path dir = argv[2];
  if (!fs::exists(dir / "index.html")) dir = argv[3];
  if (!fs::exists(dir / "index.html")) {
    std::cerr << "embed_assets: no index.html in " << argv[2] << " nor in " << argv[3] << "\n";
    return 1;
  }

  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    files.emplace_back(fs::relative(e.path(), dir).generic_string(), e.path());
  }
  std::sort(files.begin(), files.end());

  std::ostringstream out;
  out << "// Generated from " << fs::absolute(dir).generic_string() << " at build time. Do not edit.\n"
      << "#include \"shell/assets.hpp\"\n\nnamespace cvv::shell::generated {\n\n"
      << "const Asset kAssets[] = {\n";
  for (const auto& [key, path] : files) {
    std::string data = read_all(path);
    out << "  {";
    write_literal(out, key);
    out << ",\n   std::string_view(";
    write_literal(out, data);
    out << ", " << data.size() << "u)},\n";
  }
  if (files.empty()) out << "  {\"\", \"\"},\n";
  out << "};\nconst std::size_t kAssetCount = " << files.size() << ";\n\n}  // namespace cvv::shell::generated\n";

  std::string text = out.str();
  if (fs::exists(output) && read_all(output) == text) return 0;
  fs::create_directories(output.parent_path());
  std::ofstream(output, std::ios::binary) << text;
  std::cout << "[embed] " << files.size() << " files from " << dir.generic_string() << "\n";
  return 0;
}
