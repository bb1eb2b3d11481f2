// Device identity from Identification.tgt and Identification.json, and the
// names of the therapy modes.
#include <gtest/gtest.h>

#include "card/ident.h"
#include "card/mode.h"
#include "card/store.h"
#include "card_fixture.h"

namespace plm {
namespace {

using Raw = std::map<std::string, std::string>;

DeviceInfo identOf(const cardtest::Tree& files, const std::string& root = ".") {
  test::TempDir dir;
  cardtest::writeTree(dir.path(), files);
  // The root argument picks the card folder inside the tree: "." by default, "SD" in JsonFile.
  auto store = cardtest::storeOver(cardtest::folderView(dir.path()), root);
  // Filling Model before readIdent lets WhichFile show that a card without identification clears
  // the whole identity instead of keeping old values.
  store->Device.Model = "stale";
  readIdent(*store);
  // The device is returned by value, so the result outlives the store and its temporary folder.
  return store->Device;
}

// Each case writes its text as the only Identification.tgt and compares just Raw. The block after
// the loop then checks how Raw feeds Model, with underscores turned to spaces, Serial and Code.
TEST(ReadIdent, TgtLines) {
  struct Case {
    const char* what;
    std::string text;
    Raw raw;
  };
  // 70000 bytes in one value push the file past the 65536-byte bound. The whole file is then
  // skipped, so even the short PNA and PCD lines give nothing.
  const std::string longValue(70000, 'v');
  // Read together, the cases give the line rule. A line is trimmed of spaces, tabs and CR, must
  // start with '#', and must be at least six bytes: "#SRNX" and "#AB 1" have five and are dropped,
  // while "#SRNXY" is kept with an empty value. The key runs from after '#' to the first space and
  // the trimmed rest is the value. A later duplicate key overwrites the earlier one.
  const Case cases[] = {
      {"underscores in the model",
       "#PNA Model_X_10\n#SRN 22201559950\n#PCD 37090\n",
       {{"PNA", "Model_X_10"}, {"SRN", "22201559950"}, {"PCD", "37090"}}},
      {"too short lines", "#SRN\n#SRNX\n#AB 1\n", {}},
      {"six bytes without a space", "#SRNXY\n", {{"SRNXY", ""}}},
      {"white space and CRLF", "  #PCD   37090  \r\n\t#SRN  a b \r\n",
       {{"PCD", "37090"}, {"SRN", "a b"}}},
      {"lines without # are ignored; a space after # gives an empty key",
       "PNA Other\n# SRN 123\n", {{"", "SRN 123"}}},
      {"a later line wins", "#SRN 1111\n#SRN 2222\n", {{"SRN", "2222"}}},
      {"last line without line end", "#PCD 37143", {{"PCD", "37143"}}},
      {"a file over 64 KiB is not read at all",
       "#PNA AirSense_10\n#SRN " + longValue + "\n#PCD 37090\n", {}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    DeviceInfo d = identOf({{"Identification.tgt", c.text}, {"STR.edf", ""}});
    EXPECT_EQ(d.Raw, c.raw) << c.what;
  }
  // The file name is matched without regard to case, so "identification.TGT" is still found.
  DeviceInfo d = identOf({{"identification.TGT", "#PNA Model_X_10\n#SRN 42\n#PCD 7\n"}});
  EXPECT_EQ(d.Model, "Model X 10");
  EXPECT_EQ(d.Serial, "42");
  EXPECT_EQ(d.Code, "7");
}

// jsonTextValue finds the first quoted key that is followed by optional white space, a colon,
// optional white space and a quote, at any nesting depth. The value runs to the next quote, so
// escapes are not decoded: the escape case yields the text up to the backslash before the inner
// quote. Non-string values, and the key appearing as a value, are passed over and the search goes
// on. The key match is exact and case-sensitive, and nullopt means no match or no closing quote.
TEST(ReadIdent, JsonTextValue) {
  struct Case {
    const char* what;
    std::string json;
    std::optional<std::string> value;
  };
  // jsonTextValue itself caps nothing: a 200000-character value comes back whole, unlike the
  // identity fields that readIdent cuts.
  const std::string big(200000, 'x');
  const Case cases[] = {
      {"plain", R"({"ProductName":"AirSense 11"})", "AirSense 11"},
      {"white space", "{\"ProductName\" \t\r\n :\n  \"A 11\"}", "A 11"},
      {"nested, first occurrence wins",
       R"({"a":{"b":{"ProductName":"first"}},"ProductName":"second"})", "first"},
      {"key as a value is passed over", R"({"x":"ProductName","ProductName":"Y"})", "Y"},
      {"number value is passed over", R"({"ProductName":11,"z":{"ProductName":"T"}})", "T"},
      {"escapes stay, the text ends at the next quote", R"({"ProductName":"A\u00e4\"B"})",
       "A\\u00e4\\"},
      {"empty text", R"({"ProductName":""})", ""},
      {"no closing quote", R"({"ProductName":"AirSense)", std::nullopt},
      {"other key", R"({"ProductNames":"x","productName":"y"})", std::nullopt},
      {"long value", "{\"ProductName\":\"" + big + "\"}", big},
      {"long unterminated value", "{\"ProductName\":\"" + big, std::nullopt},
      {"many keys without values", std::string(20000, ' ') + [] {
         std::string s;
         // Each copy of the key is followed by a space and then the next quote, never a colon, so
         // no occurrence qualifies and the result is nullopt.
         for (int i = 0; i < 20000; i++) s += "\"ProductName\" ";
         return s;
       }(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonTextValue(c.json, "ProductName"), c.value) << c.what;
  }
}

// The file lies under SD and the store is opened at root "SD". 50000 bytes stay under the file
// bound, so the file is read, and only the value is cut.
TEST(ReadIdent, JsonFile) {
  const std::string big(50000, '7');
  DeviceInfo d = identOf({{"SD/Identification.json",
                           "{\"FlowGenerator\":{\"Product\":{\"SerialNumber\": \"" + big +
                               "\",\n \"ProductCode\" : \"39517\", \"ProductName\": "
                               "\"AirSense 11 AutoSet\"}}}"}},
                         "SD");
  EXPECT_EQ(d.Model, "AirSense 11 AutoSet");
  // A long value is cut to the length of a name.
  const std::string cut(kMaxIdentChars, '7');
  EXPECT_EQ(d.Serial, cut);
  EXPECT_EQ(d.Code, "39517");
  // For the JSON file, Raw uses the JSON key names and holds only the three keys that were found,
  // with the serial already cut.
  EXPECT_EQ(d.Raw, (Raw{{"ProductName", "AirSense 11 AutoSet"},
                        {"SerialNumber", cut},
                        {"ProductCode", "39517"}}));
}

// Whatever a card holds under these names, the identity stays small: a file
// over 64 KiB is not read (the store says so), and every key and value is
// cut to 100 characters, never inside a character.
TEST(ReadIdent, BoundedWhateverTheCardHolds) {
  // 300 two-byte characters make 600 bytes; cut at 100 characters they must give the 200 bytes of
  // hundredUmlauts.
  const std::string umlauts = [] {
    std::string s;
    for (int i = 0; i < 300; i++) s += "\xc3\xa4";
    return s;
  }();
  std::string hundredUmlauts;
  for (int i = 0; i < 100; i++) hundredUmlauts += "\xc3\xa4";
  // Exactly 64 KiB of Identification.tgt: a model line, then filler lines.
  std::string fullTgt = "#PNA Model_A\n";
  while (fullTgt.size() + 9 <= kMaxIdentBytes) fullTgt += "#XY 1234\n";
  fullTgt += std::string(kMaxIdentBytes - fullTgt.size(), ' ');
  ASSERT_EQ(fullTgt.size(), kMaxIdentBytes);
  // 15 << 20 bytes is 15 MiB, far over the bound, so the JSON file is skipped and even its short
  // SerialNumber is not taken.
  const std::string hugeName(15 << 20, 'N');
  struct Case {
    const char* what;
    cardtest::Tree files;
    std::string model, serial;
    bool warned;
  };
  // The "#" line with 500 'K's tests the key cut as well; the loop bound below checks it. In the
  // half-character case, 99 'a's plus one two-byte character make 100 characters in 101 bytes.
  const Case cases[] = {
      {"tgt of exactly 64 KiB is read", {{"Identification.tgt", fullTgt}}, "Model A", "", false},
      {"one byte more and it is not", {{"Identification.tgt", fullTgt + "\n"}}, "", "", true},
      {"a 15 MB product name in the JSON file",
       {{"Identification.json", "{\"ProductName\":\"" + hugeName + "\",\"SerialNumber\":\"7\"}"}},
       "", "", true},
      {"long values cut at 100 characters, not bytes",
       {{"Identification.tgt", "#PNA " + umlauts + "\n#SRN " + std::string(5000, '9') + "\n#" +
                                   std::string(500, 'K') + " v\n"}},
       hundredUmlauts, std::string(100, '9'), false},
      {"a cut leaves no half character",
       {{"Identification.json",
         "{\"ProductName\":\"" + std::string(99, 'a') + "\xc3\xa4\xc3\xa4\"}"}},
       std::string(99, 'a') + "\xc3\xa4", "", false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    cardtest::Tree files = c.files;
    files.push_back({"STR.edf", ""});
    cardtest::writeTree(dir.path(), files);
    auto store = cardtest::storeOver(cardtest::folderView(dir.path()));
    readIdent(*store);
    EXPECT_EQ(store->Device.Model, c.model) << c.what;
    EXPECT_EQ(store->Device.Serial, c.serial) << c.what;
    for (const auto& [k, v] : store->Device.Raw) {
      // A UTF-8 character takes at most four bytes, so 100 characters never exceed 4 *
      // kMaxIdentChars bytes.
      EXPECT_LE(k.size(), 4 * kMaxIdentChars) << c.what;
      EXPECT_LE(v.size(), 4 * kMaxIdentChars) << c.what;
    }
    auto warnings = store->warnings();
    // An oversize file gives exactly one warning and contributes nothing, so Raw stays empty.
    if (c.warned) {
      ASSERT_EQ(warnings.size(), 1u) << c.what;
      EXPECT_NE(warnings[0].find("larger than 65536 bytes, not read"), std::string::npos)
          << warnings[0];
      EXPECT_TRUE(store->Device.Raw.empty()) << c.what;
    } else {
      EXPECT_TRUE(warnings.empty()) << c.what;
    }
  }
}

// The bound holds for a card inside an archive as well.
TEST(ReadIdent, ArchiveEntryOverTheBound) {
  test::TempDir dir;
  cardtest::writeTree(dir / "card", {{"STR.edf", ""},
                                     {"Identification.tgt", std::string(kMaxIdentBytes, '#')}});
  cardtest::zipFolder(dir / "card", dir / "card.zip");
  auto store = cardtest::storeOver(cardtest::zipView(dir / "card.zip"));
  readIdent(*store);
  EXPECT_TRUE(store->Device.Raw.empty());
  EXPECT_TRUE(store->warnings().empty());
  // Identification.tgt is rewritten one byte over the bound, and a second archive is built from
  // the folder.
  cardtest::writeTree(dir / "card", {{"Identification.tgt", std::string(kMaxIdentBytes + 1, '#')}});
  cardtest::zipFolder(dir / "card", dir / "big.zip");
  store = cardtest::storeOver(cardtest::zipView(dir / "big.zip"));
  readIdent(*store);
  ASSERT_EQ(store->warnings().size(), 1u);
  // rfind(prefix, 0) == 0 is a starts-with test: the warning must begin with the entry's name.
  EXPECT_EQ(store->warnings()[0].rfind("Identification.tgt: larger than", 0), 0u)
      << store->warnings()[0];
}

TEST(ReadIdent, WhichFile) {
  // Both files: Identification.tgt alone counts.
  DeviceInfo both = identOf({{"Identification.tgt", "#PNA From_Tgt\n"},
                             {"Identification.json", R"({"ProductName":"From Json"})"}});
  EXPECT_EQ(both.Model, "From Tgt");
  EXPECT_EQ(both.Raw, (Raw{{"PNA", "From_Tgt"}}));

  // A JSON file without the keys: identity empty.
  DeviceInfo none = identOf({{"Identification.json", "{}"}});
  EXPECT_EQ(none.Model, "");
  EXPECT_TRUE(none.Raw.empty());

  // Neither file: everything empty, the old identity gone.
  DeviceInfo missing = identOf({{"STR.edf", ""}});
  EXPECT_EQ(missing.Model, "");
  EXPECT_EQ(missing.Serial, "");
  EXPECT_EQ(missing.Code, "");
  EXPECT_TRUE(missing.Raw.empty());

  // An identification "file" that cannot be read: empty identity.
  DeviceInfo folder = identOf({{"Identification.tgt/x", "#PNA X_Y\n"}});
  EXPECT_EQ(folder.Model, "");
  EXPECT_TRUE(folder.Raw.empty());
}

TEST(DeviceInfo, JsonKeys) {
  // Aggregate order is Model, Serial, Code, Raw; the JSON text names them model, serial,
  // productCode and raw, in that order.
  DeviceInfo d{"AirSense 10", "222", "37090", {{"PNA", "AirSense_10"}}};
  EXPECT_EQ(toJSONText(d), R"({"model":"AirSense 10","serial":"222","productCode":"37090",)"
                           R"("raw":{"PNA":"AirSense_10"}})");
}

TEST(ModeName, Table) {
  // The numbers are rounded half away from zero before the lookup. 1.4 gives 1, AutoSet; 8.5 gives
  // 9, iVAPS; 10.5 gives 11; -0.4 gives 0, CPAP; -0.5 gives -1, "Mode -1". Numbers without a name
  // print as "Mode " plus the rounded number.
  const std::pair<double, const char*> cases[] = {
      {0, "CPAP"},        {1, "AutoSet"},     {1.4, "AutoSet"},   {3, "S"},
      {4, "ST"},          {6, "VAuto"},       {7, "ASV"},         {8, "ASV Auto"},
      {8.5, "iVAPS"},     {10, "PAC"},        {10.5, "AutoSet for Her"},
      {-0.4, "CPAP"},     {2, "Mode 2"},      {5, "Mode 5"},      {12, "Mode 12"},
      {-1, "Mode -1"},    {-0.5, "Mode -1"},
  };
  for (auto [n, name] : cases) EXPECT_EQ(modeName(n), name) << n;
}

}  // namespace
}  // namespace plm
