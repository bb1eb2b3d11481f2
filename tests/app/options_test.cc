/*
 * Checks how parseOptions turns an argument list into port, no-browser flag and data and scan
 * paths, and how it reports the outcome through exitCode and message. An exit code of -1 means the
 * run goes on with the parsed options. Bad options give 2 with the usage text inside the message,
 * and help gives 0 with the usage text alone. A last test requires usageText to name every option
 * with its kind, default and help line.
 */
#include <gtest/gtest.h>

#include "app/options.h"

namespace plm {
namespace {

// Each case pairs an argument list with every field it must yield; the empty list shows the
// defaults: port 52480, no flag, both paths empty.
TEST(OptionsTest, AcceptedForms) {
  struct Case {
    std::vector<std::string> args;
    int port;
    bool nobrowser;
    std::string data, scan;
  };
  const Case cases[] = {
      {{}, 52480, false, "", ""},
      {{"-port", "0"}, 0, false, "", ""},
      {{"-port=0"}, 0, false, "", ""},
      {{"--port", "8080"}, 8080, false, "", ""},
      {{"--port=8080"}, 8080, false, "", ""},
      {{"-nobrowser"}, 52480, true, "", ""},
      {{"-nobrowser=true"}, 52480, true, "", ""},
      {{"-nobrowser=false"}, 52480, false, "", ""},
      {{"-data", "/x y/card.zip", "-scan=/s"}, 52480, false, "/x y/card.zip", "/s"},
      {{"-data="}, 52480, false, "", ""},
      // A negative or huge port parses; the listen refuses it later.
      {{"-port", "-1"}, -1, false, "", ""},
      {{"-port", "70000"}, 70000, false, "", ""},
      // The first argument that is not an option ends the options.
      {{"extra", "-port", "1"}, 52480, false, "", ""},
      {{"--", "-port", "1"}, 52480, false, "", ""},
  };
  for (const auto& c : cases) {
    ParsedOptions p = parseOptions(c.args);
    // The label names a failing case by its first argument, and "(none)" keeps the empty list from
    // being indexed.
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    // The message is printed on failure to show why parsing stopped.
    EXPECT_EQ(p.exitCode, -1) << label << " " << p.message;
    EXPECT_EQ(p.opts.port, c.port) << label;
    EXPECT_EQ(p.opts.nobrowser, c.nobrowser) << label;
    EXPECT_EQ(p.opts.data, c.data) << label;
    EXPECT_EQ(p.opts.scan, c.scan) << label;
  }
}

TEST(OptionsTest, BadOptionsEndWithStatusTwoAndTheUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string first;  // the first line of the message
  };
  const Case cases[] = {
      {{"-bogus"}, "flag provided but not defined: -bogus"},
      {{"-port", "abc"}, "invalid value \"abc\" for flag -port: parse error"},
      {{"-port=99999999999"}, "invalid value \"99999999999\" for flag -port: value out of range"},
      {{"-port"}, "flag needs an argument: -port"},
      {{"-nobrowser=maybe"}, "invalid boolean value \"maybe\" for -nobrowser: parse error"},
      {{"---port", "1"}, "bad flag syntax: ---port"},
  };
  for (const auto& c : cases) {
    ParsedOptions p = parseOptions(c.args);
    EXPECT_EQ(p.exitCode, 2) << c.args[0];
    // Only the text before the first newline is compared; with no newline, find gives npos and
    // substr keeps the whole message.
    EXPECT_EQ(p.message.substr(0, p.message.find('\n')), c.first);
    EXPECT_NE(p.message.find(usageText()), std::string::npos);
  }
}

TEST(OptionsTest, HelpEndsWithStatusZero) {
  for (const char* h : {"-h", "--help", "-help"}) {
    ParsedOptions p = parseOptions({h});
    EXPECT_EQ(p.exitCode, 0) << h;
    // Help must print exactly the usage text, with no error line before it.
    EXPECT_EQ(p.message, usageText());
  }
}

TEST(OptionsTest, UsageNamesEveryOptionWithKindDefaultAndHelp) {
  std::string u = usageText();
  // Each piece is searched for as a substring, so the usage text's order and layout stay free.
  for (const char* s : {"-port int", "local HTTP port (127.0.0.1 only) (default 52480)",
                        "-nobrowser", "do not open a window", "-data string",
                        "SD-card folder or .zip to open at start", "-scan string",
                        "extra folder to watch for a card (besides drive letters)"}) {
    EXPECT_NE(u.find(s), std::string::npos) << s;
  }
}

}  // namespace
}  // namespace plm
