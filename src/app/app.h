// The program's entry: reads the command line, settles the data folder,
// binds the port (or hands over to the running instance), starts the
// server and the window, and returns when the program is to end.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plm {

// The data folder: the user's configuration directory joined with
// "Pellumor", or the temporary directory joined with it when there is none.
// Creates nothing.
std::string appDataDir();

// Returns the exit status. beforeSummaries, when set, runs in every open
// just before its days are summarised; the program passes none, tests use
// it to hold a load open for as long as they need to look at it.
int runApp(const std::vector<std::string>& args, std::function<void()> beforeSummaries = {});

}  // namespace plm
