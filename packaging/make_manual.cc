// Writes the program's manual page and its help document from the long help
// text the program prints itself, so that the three always say the same.
//
//   make_manual <manual page> <document>
//
// The document is what "zop --help" prints, with LF line ends. The manual
// page holds the long help from its first section on (the contents list
// counts the lines of the document and is left out): the numbered section
// headings become headings of the page, everything else stays as printed.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "startup/help_text.h"

namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
    lines.emplace_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// A line of text as the formatter must see it to print it unchanged.
std::string escaped(std::string_view line) {
  std::string out;
  if (!line.empty() && (line.front() == '.' || line.front() == '\'')) out += "\\&";
  for (char c : line) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

bool is_rule(const std::string& line) {
  return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

// "2.1  Adding: A M U F" and "3  Options": a number, two blanks, a title.
bool is_heading(const std::string& line) {
  size_t gap = line.find("  ");
  if (gap == std::string::npos || gap == 0 || gap > 3) return false;
  for (size_t i = 0; i < gap; ++i) {
    if (!(line[i] == '.' || (line[i] >= '0' && line[i] <= '9'))) return false;
  }
  return line.size() > gap + 2 && line[gap + 2] != ' ';
}

std::string manual_page() {
  std::string version(zop::startup::kProgramVersion);
  std::string page;
  page += ".TH ZOP 1 \"\" \"ZOP " + version + "\" \"User Commands\"\n";
  page += ".SH NAME\nzop \\- file archiver for .ZOP archives\n";
  page += ".SH SYNOPSIS\n.nf\n";
  page += escaped("zop <command> [-<option>] <ArchiveName>[.ZOP] [files...] [-uList] [-x...]");
  page += "\nzop '?'\nzop " + escaped("--help") + "\nzop " + escaped("--version") + "\n.fi\n";
  page += ".SH DESCRIPTION\n";
  page += "The text below is what \\fBzop \\-\\-help\\fR prints.\n";

  std::vector<std::string> lines = lines_of(zop::startup::long_help_text());
  size_t first = 0;
  while (first < lines.size() &&
         !(is_heading(lines[first]) && first + 1 < lines.size() && is_rule(lines[first + 1]))) {
    ++first;
  }
  bool in_text = false;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (is_heading(line)) {
      if (in_text) page += ".fi\n";
      in_text = false;
      bool section = i + 1 < lines.size() && is_rule(lines[i + 1]);
      page += (section ? ".SH \"" : ".SS \"") + escaped(line) + "\"\n";
      if (section) ++i;  // the rule under it
      continue;
    }
    if (!in_text) {
      if (line.empty()) continue;  // the blank line under a heading
      page += ".nf\n";
      in_text = true;
    }
    page += escaped(line) + "\n";
  }
  if (in_text) page += ".fi\n";
  return page;
}

std::string document() {
  std::string text =
      std::string(zop::startup::banner_text()) + std::string(zop::startup::long_help_text());
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

bool write(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_manual <manual page> <document>\n";
    return 2;
  }
  if (!write(argv[1], manual_page()) || !write(argv[2], document())) {
    std::cerr << "make_manual: cannot write the output\n";
    return 1;
  }
  return 0;
}
