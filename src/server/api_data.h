#pragma once

#include <string>
#include <vector>

#include "server/http_server.h"

namespace plm {

// "/api/overview": every day summary of the current data set, by date.
void apiOverview(const httplib::Request& req, httplib::Response& res);
// "/api/day?date=YYYY-MM-DD": one night's detail with its curves.
void apiDay(const httplib::Request& req, httplib::Response& res);
// "/api/export.csv": the day summaries as a CSV download.
void apiExport(const httplib::Request& req, httplib::Response& res);

// CSV number forms: three decimals with trailing zeros (and point) dropped;
// and the shortest text that reads back as the same double, never with an
// exponent.
std::string csvNumber(double v);
std::string shortestPlain(double v);
// A CSV field, quoted only when it must be.
std::string csvField(std::string_view s);

}  // namespace plm
