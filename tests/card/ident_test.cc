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
  auto store = cardtest::storeOver(cardtest::folderView(dir.path()), root);
  store->Device.Model = "stale";
  readIdent(*store);
  return store->Device;
}

TEST(ReadIdent, TgtLines) {
  struct Case {
    const char* what;
    std::string text;
    Raw raw;
  };
  const std::string longValue(70000, 'v');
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
      {"a line over 64 KiB ends the reading",
       "#PNA AirSense_10\n#SRN " + longValue + "\n#PCD 37090\n", {{"PNA", "AirSense_10"}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    DeviceInfo d = identOf({{"Identification.tgt", c.text}, {"STR.edf", ""}});
    EXPECT_EQ(d.Raw, c.raw) << c.what;
  }
  DeviceInfo d = identOf({{"identification.TGT", "#PNA Model_X_10\n#SRN 42\n#PCD 7\n"}});
  EXPECT_EQ(d.Model, "Model X 10");
  EXPECT_EQ(d.Serial, "42");
  EXPECT_EQ(d.Code, "7");
}

TEST(ReadIdent, JsonTextValue) {
  struct Case {
    const char* what;
    std::string json;
    std::optional<std::string> value;
  };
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
         for (int i = 0; i < 20000; i++) s += "\"ProductName\" ";
         return s;
       }(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonTextValue(c.json, "ProductName"), c.value) << c.what;
  }
}

TEST(ReadIdent, JsonFile) {
  const std::string big(150000, '7');
  DeviceInfo d = identOf({{"SD/Identification.json",
                           "{\"FlowGenerator\":{\"Product\":{\"SerialNumber\": \"" + big +
                               "\",\n \"ProductCode\" : \"39517\", \"ProductName\": "
                               "\"AirSense 11 AutoSet\"}}}"}},
                         "SD");
  EXPECT_EQ(d.Model, "AirSense 11 AutoSet");
  EXPECT_EQ(d.Serial, big);
  EXPECT_EQ(d.Code, "39517");
  EXPECT_EQ(d.Raw, (Raw{{"ProductName", "AirSense 11 AutoSet"},
                        {"SerialNumber", big},
                        {"ProductCode", "39517"}}));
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
  DeviceInfo d{"AirSense 10", "222", "37090", {{"PNA", "AirSense_10"}}};
  EXPECT_EQ(toJSONText(d), R"({"model":"AirSense 10","serial":"222","productCode":"37090",)"
                           R"("raw":{"PNA":"AirSense_10"}})");
}

TEST(ModeName, Table) {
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
