// entry_option_docs_test.cpp — every text that lists the run options agrees with the option
// table: --help, the manual page, XScreenSaver's settings file and the README's tables name only
// options of the table, name each one they are meant to, and state each number's range as the
// table has it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/entry/entry_options.h"

namespace {

std::string readSource(const std::string& relative) {
  std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The row named `name` (or whose negation it is), null when there is none.
const RunOption* rowFor(const std::string& name) {
  for (const RunOption& o : runOptionTable())
    if (name == o.name || (o.negation && name == o.negation)) return &o;
  return nullptr;
}

// The long options named in `text` ("--name", "--name=…", "--name VALUE").
std::vector<std::string> optionsNamed(const std::string& text) {
  std::vector<std::string> names;
  static const std::regex option("--([a-z][a-z0-9-]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  return names;
}

bool statesRange(const RunOption& o) { return o.kind == RunOption::Kind::number && !o.hex; }

// A place that lists options: what it says about each option it names.
struct Listing {
  std::string where;
  std::vector<std::pair<std::string, std::string>> entries;   // the option's line, its text

  // Every option named is in the table; every row `belongs` picks is named; every number's
  // range is stated where it is named.
  void check(const std::function<bool(const RunOption&)>& belongs) const {
    SCOPED_TRACE(where);
    std::set<std::string> named;
    for (const auto& [head, text] : entries) {
      for (const std::string& name : optionsNamed(head)) {
        const RunOption* row = rowFor(name);
        EXPECT_NE(row, nullptr) << "--" << name << " is not an option: " << head;
        if (!row) continue;
        named.insert(row->name);
        if (statesRange(*row)) {
          EXPECT_NE(text.find(runOptionRange(*row)), std::string::npos)
              << "--" << row->name << " should say " << runOptionRange(*row) << ": " << text;
        }
      }
    }
    for (const RunOption& o : runOptionTable())
      if (belongs(o)) {
        EXPECT_TRUE(named.count(o.name)) << "--" << o.name << " is not listed";
      }
  }
};

TEST(RunOptionDocuments, HelpListsEveryOptionWithItsRange) {
  Listing help{"--help", {}};
  // An option's text may wrap onto lines that start in its text's column.
  for (const std::string& line : linesOf(entryHelpText())) {
    if (line.rfind("  --", 0) == 0) {
      help.entries.push_back({line.substr(0, line.find("  ", 2)), line});
    } else if (!help.entries.empty() && line.rfind("      ", 0) == 0) {
      help.entries.back().second += " " + line.substr(line.find_first_not_of(' '));
    }
  }
  help.check([](const RunOption&) { return true; });
}

TEST(RunOptionDocuments, TheManualPageAgreesWithTheTable) {
  // Each option is a tagged paragraph: ".TP", the tag line, then its text.
  std::string page = readSource("desktop/tarnwick3d.6.in");
  ASSERT_FALSE(page.empty());
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  const std::vector<std::string> lines = linesOf(page);
  Listing man{"the manual page", {}};
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::string text;
    for (size_t j = i + 2; j < lines.size() && lines[j] != ".TP" && lines[j].rfind(".SH", 0) != 0; ++j)
      text += (lines[j].rfind(".", 0) == 0 ? lines[j].substr(lines[j].find(' ') + 1) : lines[j]) + " ";
    man.entries.push_back({lines[i + 1], text});
  }
  man.check([](const RunOption&) { return true; });
}

TEST(RunOptionDocuments, TheReadmeTablesAgreeWithTheTable) {
  Listing readme{"README.md", {}};
  for (const std::string& line : linesOf(readSource("README.md"))) {
    if (line.rfind("| `-", 0) != 0) continue;
    const size_t second = line.find('|', 1);
    readme.entries.push_back({line.substr(0, second), line});
  }
  ASSERT_FALSE(readme.entries.empty());
  readme.check([](const RunOption&) { return true; });
}

// XScreenSaver's settings file: sliders span exactly the option's range (their default inside
// it), and every argument a widget can pass is accepted. Every setting for one run, and the
// picture's scale, has a widget.
TEST(RunOptionDocuments, XScreenSaverWidgetsPassWhatTheTableAccepts) {
  const std::string xml = readSource("desktop/tarnwick3d.xml");
  ASSERT_FALSE(xml.empty());
  std::set<std::string> passed;
  static const std::regex number(R"re(<number[^>]*?arg="([^"]*)"[^>]*?low="(\d+)"[^>]*?high="(\d+)"[^>]*?default="(\d+)")re");
  int sliders = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number); it != std::sregex_iterator(); ++it, ++sliders) {
    const std::string arg = (*it)[1];
    const long low = std::stol((*it)[2]), high = std::stol((*it)[3]), byDefault = std::stol((*it)[4]);
    SCOPED_TRACE(arg);
    const std::vector<std::string> names = optionsNamed(arg);
    ASSERT_EQ(names.size(), 1u);
    const RunOption* row = rowFor(names[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(low, row->low);
    EXPECT_EQ(high, row->high);
    EXPECT_TRUE(low <= byDefault && byDefault <= high);
    passed.insert(row->name);
  }
  EXPECT_GT(sliders, 0);
  static const std::regex argSet(R"re(arg-(?:set|unset)="([^"]*)")re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), argSet); it != std::sregex_iterator(); ++it) {
    const std::string arg = (*it)[1];
    std::vector<std::string> argv = {"tarnwick3d", "-root"};
    std::istringstream words(arg);
    for (std::string word; words >> word;) argv.push_back(word);
    const EntryArguments parsed = parseEntryArguments(argv, {});
    EXPECT_EQ(parsed.action, EntryArguments::Action::run) << arg << ": " << parsed.error;
    for (const std::string& name : optionsNamed(arg))
      if (const RunOption* row = rowFor(name)) passed.insert(row->name);
  }
  for (const RunOption& o : runOptionTable())
    if (o.group == RunOption::Group::setting || std::string(o.name) == "scale") {
      EXPECT_TRUE(passed.count(o.name)) << "no widget passes --" << o.name;
    }
}

}  // namespace
