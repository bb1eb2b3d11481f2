// Fixtures of the analysis tests: small EDF files built by the test itself
// (signal files of one session kind, event files with annotations), a view
// held in memory that can fault on demand, and a Store over it whose days
// the test lays out directly.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "card/session.h"
#include "card/store.h"
#include "edf/mem_fs.h"

namespace plm::anatest {

using namespace std::chrono;

// Wall-clock time from its parts.
WallTime wall(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0);

// One signal of a test file: physical values are the digital ones times
// `scale` (1 or 0.1), so integer digital values give exact samples.
struct Sig {
  std::string label;
  std::string dim;
  std::vector<int16_t> digital;  // all records in order
  int perRecord = 1;
  double scale = 1;
  // The lowest digital value (-32768) lies outside the digital range, so
  // it reads as NaN.
  bool minIsNaN = false;
};

// A signal file starting at `start` with records of `recDur` seconds; the
// number of records follows from the first signal's values.
std::string signalFile(WallTime start, double recDur, const std::vector<Sig>& sigs);

// An annotation of an event file: onset in seconds after the file's start,
// duration (negative: none).
struct Ann {
  double onset;
  double dur;
  std::string text;
};
std::string eventFile(WallTime start, const std::vector<Ann>& anns);

// A view held in memory; opening a path listed in `faultOn` throws, as a
// failed bounds check inside the reader would.
class NightFS : public testing::MemFS {
 public:
  std::set<std::string> faultOn;
  std::function<void(std::string_view path)> onOpen;
  Result<std::unique_ptr<SourceFile>> open(std::string_view path) const override;
};

// A session with its files by kind.
Session session(std::string id, WallTime start, WallTime end,
                std::map<std::string, std::vector<std::string>> files = {},
                std::string dir = "DATALOG/d");

// A store over a fresh NightFS.
struct NightStore {
  std::shared_ptr<NightFS> fs = std::make_shared<NightFS>();
  std::shared_ptr<Store> store = makeStore(fs);

  void day(const std::string& date, std::vector<Session> sessions,
           std::vector<std::string> eve = {});
  void str(const std::string& date, StrValues values);

 private:
  static std::shared_ptr<Store> makeStore(std::shared_ptr<NightFS> fs);
};

// The real sample cards: $PELLUMOR_CARDS, else ../shared/cards beside the
// repository. Records a test failure when the folder is missing.
std::string cardsDir();

}  // namespace plm::anatest
