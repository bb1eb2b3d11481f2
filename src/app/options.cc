/*
 * Parses the command line against a fixed table of four options and builds their usage text from
 * the same table. Each argument is split into a name and an optional "=value" and looked up in the
 * table. A boolean option takes a value only through "=", while other options take the next
 * argument when "=" is absent. The first failure, or a help request, stops parsing with an exit
 * status and message in ParsedOptions.
 */
#include "app/options.h"

#include <cerrno>
#include <climits>

namespace plm {

namespace {

struct OptionDef {
  const char* name;
  const char* kind;  // "int", "bool", "string"
  const char* def;   // shown after "(default ...)" when not the zero value
  const char* help;
};

// Each row gives one option's name, kind, default text and help text; usageText lists the rows in
// this order.
constexpr OptionDef kOptions[] = {
    {"data", "string", "", "SD-card folder or .zip to open at start"},
    {"nobrowser", "bool", "", "do not open a window"},
    {"port", "int", "52480", "local HTTP port (127.0.0.1 only)"},
    {"scan", "string", "", "extra folder to watch for a card (besides drive letters)"},
};

const OptionDef* findOption(const std::string& name) {
  for (const auto& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// A decimal integer with an optional sign, as the port option takes it.
bool parseInt(const std::string& s, int* out, std::string* why) {
  size_t i = 0;
  bool neg = false;
  // Only one leading sign is taken, so "--5" fails as a parse error, and a lone "+" or "-" fails
  // just below.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) {
    *why = "parse error";
    return false;
  }
  long long v = 0;
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9') {
      *why = "parse error";
      return false;
    }
    v = v * 10 + (s[i] - '0');
    // The check follows every digit, so v never grows past ten times INT_MAX plus nine and fits a
    // long long. For example, "99999999999" fails at its tenth digit, where v is 9999999999.
    if (v > INT_MAX) {
      *why = "value out of range";
      return false;
    }
  }
  *out = static_cast<int>(neg ? -v : v);
  return true;
}

bool parseBool(const std::string& s, bool* out) {
  // Any other spelling, such as "yes" or "tRuE", is not a boolean and makes the caller fail.
  if (s == "1" || s == "t" || s == "T" || s == "true" || s == "TRUE" || s == "True") {
    *out = true;
    return true;
  }
  if (s == "0" || s == "f" || s == "F" || s == "false" || s == "FALSE" || s == "False") {
    *out = false;
    return true;
  }
  return false;
}

}  // namespace

std::string usageText() {
  std::string u = "Usage of pellumor:\n";
  for (const auto& o : kOptions) {
    u += "  -";
    u += o.name;
    if (std::string(o.kind) != "bool") {
      u += ' ';
      u += o.kind;
    }
    u += "\n    \t";
    u += o.help;
    // An empty default prints nothing, so only "-port" shows "(default 52480)".
    if (*o.def) {
      u += " (default ";
      u += o.def;
      u += ')';
    }
    u += '\n';
  }
  return u;
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions p;
  // Returns p itself, so a bad option ends parsing at once with exit status 2, the reason, and the
  // full usage text.
  auto fail = [&](const std::string& why) {
    p.exitCode = 2;
    p.message = why + "\n" + usageText();
    return p;
  };
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    // For "-port 0 extra -x", parsing stops at "extra", and the trailing "-x" is never looked at.
    if (a.size() < 2 || a[0] != '-') break;  // the first non-option ends the options
    size_t dashes = (a[1] == '-') ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;  // "--" ends the options
    std::string name = a.substr(dashes);
    // Rejects "-", "---port" and "-=5", since the name would be empty or begin with "-" or "=".
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + a);
    std::string value;
    bool hasValue = false;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      p.exitCode = 0;
      p.message = usageText();
      return p;
    }
    const OptionDef* def = findOption(name);
    if (!def) return fail("flag provided but not defined: -" + name);
    std::string kind = def->kind;
    // A boolean never takes the next argument. In "-nobrowser false", the word "false" is the
    // first non-option and ends parsing, which leaves nobrowser set to true.
    if (kind == "bool") {
      bool b = true;
      if (hasValue && !parseBool(value, &b)) {
        return fail("invalid boolean value \"" + value + "\" for -" + name + ": parse error");
      }
      p.opts.nobrowser = b;
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return fail("flag needs an argument: -" + name);
      // The value is the next argument, even one starting with "-": "-data -x" sets data to "-x".
      value = args[++i];
    }
    if (kind == "int") {
      std::string why;
      if (!parseInt(value, &p.opts.port, &why)) {
        return fail("invalid value \"" + value + "\" for flag -" + name + ": " + why);
      }
    } else if (name == "data") {
      p.opts.data = value;
    } else {
      p.opts.scan = value;
    }
  }
  return p;
}

}  // namespace plm
