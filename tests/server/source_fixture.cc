/*
 * Each test gets a fresh data folder and log, and both test seams and the open store are cleared
 * before and after it. startSuiteServer runs one server per suite on a detached thread; it is
 * meant to be called once from a suite's SetUpTestSuite.
 */
#include "server/source_fixture.h"

#include <thread>

#include "card/card_fixture.h"
#include "sources/source.h"
#include "core/appdirs.h"
#include "core/log.h"

namespace plm::test {

void SourceFixture::SetUp() {
  setDataFolder(dir_.path());
  openLog(dir_.path(), true);
  setBeforeClaimForTest(nullptr);
  setBeforeSummariesForTest(nullptr);
  closeStore();
}

void SourceFixture::TearDown() {
  setBeforeClaimForTest(nullptr);
  setBeforeSummariesForTest(nullptr);
  closeStore();
}

std::string SourceFixture::card(const std::string& name) {
  return cleanSourcePath(cardtest::cardsDir() + "/" + name);
}

HttpServer& startSuiteServer(const std::function<void(HttpServer&)>& install) {
  // Never destroyed: its thread serves until the process ends.
  auto* server = new HttpServer;
  // Port 0 lets the system choose a free port, which port() then reports.
  EXPECT_TRUE(server->listen(0).ok());
  install(*server);
  std::thread([server] { (void)server->serve(); }).detach();
  return *server;
}

}  // namespace plm::test
