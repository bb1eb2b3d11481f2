// How a newly opened device is assigned to a profile.
#include <filesystem>

#include "sources/source.h"
#include "profiles/profiles.h"
#include "profiles/profiles_fixture.h"

namespace plm::profiletest {
namespace {

const char* kAutoNotes =
    "Automatisch angelegt: neues Ger\u00e4t erkannt / created automatically for a new device";

TEST_F(ProfilesHttp, OpenedDevicesAreClaimed) {
  loadProfiles();
  const Profile first = activeProfile();
  std::string cardA = card("airsense10", "SA1");
  std::string cardB = card("aircurve10", "SB2");

  // The first device goes to the active profile, which had none.
  ASSERT_TRUE(openSource(cardA).ok());
  EXPECT_EQ(profilesFile()["profiles"].size(), 1u);
  EXPECT_EQ(profileForSerial("SA1"), first.ID);
  EXPECT_NE(log().find("device SA1 linked to profile \"Profil 1\""), std::string::npos);
  EXPECT_EQ(test::readFile(profileDir(first.ID) + "/last.txt"), cardA);

  // A second device belongs to somebody else: a profile of its own, made
  // active before the open remembers its source.
  ASSERT_TRUE(openSource(cardB).ok());
  std::string model = cur()->Device.Model;
  Profile made = activeProfile();
  EXPECT_NE(made.ID, first.ID);
  EXPECT_EQ(made.Name, model + " \u00b7 SN SB2");
  EXPECT_EQ(made.Serials, std::vector<std::string>{"SB2"});
  EXPECT_EQ(made.Notes, kAutoNotes);
  EXPECT_EQ(test::readFile(profileDir(made.ID) + "/last.txt"), cardB);
  EXPECT_NE(log().find("new device SB2: profile \"" + made.Name +
                       "\" created and activated (active profile \"Profil 1\" belongs to [SA1])"),
            std::string::npos);
  json f = profilesFile();
  ASSERT_EQ(f["profiles"].size(), 2u);
  EXPECT_EQ(f["active"], made.ID);
  EXPECT_EQ(f["profiles"][1]["notes"], kAutoNotes);

  // A device that a profile that is not active owns changes nothing here.
  std::string before = profilesText();
  ASSERT_TRUE(openSource(cardA).ok());
  EXPECT_EQ(activeProfile().ID, made.ID);
  EXPECT_EQ(profilesText(), before);
}

TEST_F(ProfilesHttp, ClaimNamesNewProfiles) {
  loadProfiles();
  const std::string first = activeProfile().ID;
  ASSERT_TRUE(claimSerialNamed("", "Ignored").ok());
  EXPECT_TRUE(activeProfile().Serials.empty());
  ASSERT_TRUE(claimSerialNamed("P9", "Lumis 150 VPAP ST").ok());
  struct Case {
    std::string model, serial, name;
  } cases[] = {
      {"Lumis 150 VPAP ST", "S", "Lumis 150 VPAP ST \u00b7 SN S"},
      {"", "T", "SN T"},
      // A name from the card is held to what the profile form allows.
      {std::string(150, 'M'), "V", std::string(100, 'M')},
      {"  AirSense 10", "U", "AirSense 10 \u00b7 SN U"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(select(first), 200);
    ASSERT_TRUE(claimSerialNamed(c.serial, c.model).ok());
    EXPECT_EQ(activeProfile().Name, c.name);
    EXPECT_EQ(profileForSerial(c.serial), activeProfile().ID);
  }
  // The lookup is exact and case-sensitive.
  std::string last = activeProfile().ID;
  ASSERT_EQ(select(first), 200);
  EXPECT_EQ(activeProfile().Serials, std::vector<std::string>{"P9"});
  EXPECT_EQ(profileForSerial("p9"), "");
  EXPECT_EQ(profileForSerial(""), "");
  EXPECT_EQ(profileForSerial("U"), last);
}

TEST_F(ProfilesHttp, OwnerSwitchLeavesTheSource) {
  loadProfiles();
  std::string first = activeProfile().ID;
  auto second = post("/api/profiles/save", json{{"name", "Second"}}.dump());
  std::string id = body(second)["id"];
  auto unknown = activateOwner("000000000000");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.err().code(), 404);
  EXPECT_EQ(activeProfile().ID, first);
  auto name = activateOwner(id);
  ASSERT_TRUE(name.ok()) << name.error();
  EXPECT_EQ(*name, "Second");
  EXPECT_EQ(profilesFile()["active"], id);
}

}  // namespace
}  // namespace plm::profiletest
