// Reading the local networks' settings file; every refusal names the file, the network and
// the field.
#include "platform/adnet/ad_settings.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/adnet/local_network.h"
#include "platform/core/backend/json_text.h"
#include "platform/services/quote.h"

namespace sr::adnet {

namespace {
using nlohmann::json;

// Still enforced as an upper limit by ReadFloat. It also makes the refusal text say "at least" the
// lower bound instead of naming a range.
constexpr float kUnbounded = 1e9f;

// A refusal on its way out: the field path and the message, the file and network are added
// by the caller.
struct Refusal {
  // Empty when the network's whole entry is refused. ReadAdSettings then leaves the field part out
  // of the message.
  std::string field;
  std::string message;
};

// The integer test has to come before is_number, which is true of integers as well.
std::string TypeName(const json& v) {
  if (v.is_boolean()) return "a boolean";
  if (v.is_number_integer() || v.is_number_unsigned()) return "an integer";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "a list";
  if (v.is_object()) return "an object";
  return "null";
}

// Stream formatting keeps six significant digits, so the bound 0.001f, widened to double, prints
// as 0.001 and not with its rounding tail.
std::string Num(double v) {
  std::ostringstream ss;
  ss << v;
  return ss.str();
}

// Integers pass as numbers too, so 2 is read as 2.f. With bounds 0 and 1, a value of 1.5 is
// refused with "must be between 0 and 1, got 1.5". On a refusal `out` keeps its earlier value.
void ReadFloat(const json& v, const std::string& field, float lo, float hi, float& out) {
  if (!v.is_number()) throw Refusal{field, "expected a number, got " + TypeName(v)};
  double d = v.get<double>();
  // The finite test is separate because a NaN would slip through both comparisons.
  if (!std::isfinite(d) || d < lo || d > hi) {
    std::string range = hi >= kUnbounded ? "at least " + Num(lo) : "between " + Num(lo) + " and " + Num(hi);
    throw Refusal{field, "must be " + range + ", got " + Num(d)};
  }
  out = float(d);
}

// Takes JSON integers only: 3.0 is a floating-point value and is refused. The upper limit of
// 1000000000 fits an int, so the final cast loses nothing.
void ReadInt(const json& v, const std::string& field, int lo, int& out) {
  if (!v.is_number_integer()) throw Refusal{field, "expected an integer, got " + TypeName(v)};
  // An unsigned value past INT64_MAX would wrap to a negative one.
  bool tooLarge = v.is_number_unsigned() && v.get<uint64_t>() > 1000000000u;
  // The substitute is one past the limit, so the range test below refuses it. Converted directly,
  // 18446744073709551615 would become -1, which the range for error codes accepts.
  auto i = tooLarge ? int64_t{1000000001} : v.get<int64_t>();
  if (i < lo || i > 1000000000) throw Refusal{field, "must be between " + std::to_string(lo) + " and 1000000000"};
  out = int(i);
}

void ReadBool(const json& v, const std::string& field, bool& out) {
  if (!v.is_boolean()) throw Refusal{field, "expected true or false, got " + TypeName(v)};
  out = v.get<bool>();
}

void ReadString(const json& v, const std::string& field, std::string& out) {
  if (!v.is_string()) throw Refusal{field, "expected a string, got " + TypeName(v)};
  out = v.get<std::string>();
}

// Reads a complete error: code and text are both required, and nothing is merged with the default
// error it replaces. Only ReadFailures passes `weight`; for a single error such as noFillError the
// pointer is null, and a "weight" key is then refused as unknown.
void ReadError(const json& v, const std::string& field, AdError& out, float* weight = nullptr) {
  if (!v.is_object()) throw Refusal{field, "expected an object {\"code\", \"text\"}, got " + TypeName(v)};
  AdError e;
  bool haveCode = false, haveText = false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string sub = field + "." + it.key();
    if (it.key() == "code") {
      ReadInt(*it, sub, -1000000000, e.code);
      haveCode = true;
    } else if (it.key() == "text") {
      ReadString(*it, sub, e.text);
      haveText = true;
    } else if (weight && it.key() == "weight") {
      ReadFloat(*it, sub, 0.f, kUnbounded, *weight);
    } else {
      throw Refusal{field + "." + BareName(it.key()), "unknown field"};
    }
  }
  if (!haveCode) throw Refusal{field + ".code", "missing"};
  if (!haveText) throw Refusal{field + ".text", "missing"};
  out = std::move(e);
}

// The list in the file replaces the network's default failures and is not added to them. An empty
// list is accepted and clears them.
void ReadFailures(const json& v, const std::string& field, std::vector<AdFailure>& out) {
  if (!v.is_array()) throw Refusal{field, "expected a list of {\"code\", \"text\", \"weight\"}, got " + TypeName(v)};
  std::vector<AdFailure> list;
  for (size_t i = 0; i < v.size(); ++i) {
    // Starts with the struct's weight of 1, which stays when the entry gives none. Inside entry 1,
    // a missing code is reported as "failures[1].code".
    AdFailure f;
    ReadError(v[i], field + "[" + std::to_string(i) + "]", f.error, &f.weight);
    list.push_back(std::move(f));
  }
  out = std::move(list);
}

// Replaces the default pictures as a whole. The path test is purely textual: two dots anywhere
// refuse a path, so "pics/a..b.png" is turned down just like "../a.png".
void ReadPictures(const json& v, const std::string& field, std::vector<std::string>& out) {
  if (!v.is_array()) throw Refusal{field, "expected a list of picture paths, got " + TypeName(v)};
  std::vector<std::string> list;
  for (size_t i = 0; i < v.size(); ++i) {
    std::string p;
    ReadString(v[i], field + "[" + std::to_string(i) + "]", p);
    // Asset paths stay inside the asset folders.
    if (p.empty() || p[0] == '/' || p.find("..") != std::string::npos)
      throw Refusal{field + "[" + std::to_string(i) + "]", QuoteName(p) + " is not a relative asset path"};
    list.push_back(std::move(p));
  }
  out = std::move(list);
}

// The formats are matched exactly, including case. The map is built fresh, so a default placement
// that the file does not repeat is dropped.
void ReadPlacements(const json& v, const std::string& field, std::map<std::string, AdFormat>& out) {
  if (!v.is_object()) throw Refusal{field, "expected an object of placement: \"interstitial\" | \"rewarded\""};
  std::map<std::string, AdFormat> map;
  for (auto it = v.begin(); it != v.end(); ++it) {
    std::string kind;
    ReadString(*it, field + "." + BareName(it.key()), kind);
    if (kind == "interstitial") map[it.key()] = AdFormat::Interstitial;
    else if (kind == "rewarded") map[it.key()] = AdFormat::Rewarded;
    else
      throw Refusal{field + "." + BareName(it.key()),
                    "expected \"interstitial\" or \"rewarded\", got " + QuoteName(kind)};
  }
  out = std::move(map);
}

using FieldReader = std::function<void(const json&, const std::string&, NetworkSettings&)>;

// Every field a network's object may hold, by name.
const std::map<std::string, FieldReader>& Fields() {
  // Built once, on the first call. A setting missing from this table is refused as unknown, except
  // "placements", which ReadNetwork handles itself.
  static const std::map<std::string, FieldReader> fields = [] {
    std::map<std::string, FieldReader> f;
    // These helpers take a pointer to member, so one reader body serves several fields and writes
    // to whichever NetworkSettings it is handed.
    auto share = [](float NetworkSettings::*m) {
      return [m](const json& v, const std::string& n, NetworkSettings& s) { ReadFloat(v, n, 0.f, 1.f, s.*m); };
    };
    auto seconds = [](float NetworkSettings::*m, float lo) {
      return
          [m, lo](const json& v, const std::string& n, NetworkSettings& s) { ReadFloat(v, n, lo, kUnbounded, s.*m); };
    };
    auto error = [](AdError NetworkSettings::*m) {
      return [m](const json& v, const std::string& n, NetworkSettings& s) { ReadError(v, n, s.*m); };
    };
    f["fillRate"] = share(&NetworkSettings::fillRate);
    f["hangRate"] = share(&NetworkSettings::hangRate);
    f["showFailRate"] = share(&NetworkSettings::showFailRate);
    f["latency"] = seconds(&NetworkSettings::latency, 0.f);
    f["latencyJitter"] = seconds(&NetworkSettings::latencyJitter, 0.f);
    f["timeout"] = seconds(&NetworkSettings::timeout, 0.001f);
    f["adLength"] = seconds(&NetworkSettings::adLength, 0.f);
    f["videoLength"] = seconds(&NetworkSettings::videoLength, 0.f);
    f["closeDelay"] = seconds(&NetworkSettings::closeDelay, 0.f);
    f["skipDelay"] = seconds(&NetworkSettings::skipDelay, 0.f);
    f["expiry"] = seconds(&NetworkSettings::expiry, 0.f);
    // The bound is above zero because the wait doubles after a failed refill, and zero doubled
    // would stay zero.
    f["refillStart"] = seconds(&NetworkSettings::refillStart, 0.001f);
    f["refillMax"] = seconds(&NetworkSettings::refillMax, 0.001f);
    f["noFillError"] = error(&NetworkSettings::noFillError);
    f["offlineError"] = error(&NetworkSettings::offlineError);
    f["timeoutError"] = error(&NetworkSettings::timeoutError);
    f["notInitialisedError"] = error(&NetworkSettings::notInitialisedError);
    f["failures"] = [](const json& v, const std::string& n, NetworkSettings& s) { ReadFailures(v, n, s.failures); };
    f["pictures"] = [](const json& v, const std::string& n, NetworkSettings& s) { ReadPictures(v, n, s.pictures); };
    f["rewardAmount"] = [](const json& v, const std::string& n, NetworkSettings& s) {
      ReadInt(v, n, 0, s.rewardAmount);
    };
    f["refill"] = [](const json& v, const std::string& n, NetworkSettings& s) { ReadBool(v, n, s.refill); };
    return f;
  }();
  return fields;
}

// `s` arrives holding the network's defaults, and only the fields named in the file change. A
// refusal may leave it half updated, so the caller must pass a copy it can discard.
void ReadNetwork(const std::string& network, const json& v, NetworkSettings& s) {
  if (!v.is_object()) throw Refusal{"", "expected an object of settings, got " + TypeName(v)};
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    // Handled apart from the table because a FieldReader is not told which network it reads for.
    if (key == "placements") {
      // Only the service that fills its placements by itself has them.
      if (network != "Vistro") throw Refusal{key, "unknown field (placements are Vistro's)"};
      ReadPlacements(*it, key, s.placements);
      continue;
    }
    auto f = Fields().find(key);
    if (f == Fields().end()) throw Refusal{BareName(key), "unknown field"};
    f->second(*it, key, s);
  }
  // Checked after the loop, since either value may come from the file or from the defaults. A file
  // that sets only refillStart to 100 is refused against the struct's default refillMax of 64.
  if (s.refillMax < s.refillStart)
    throw Refusal{"refillMax", "must be at least refillStart (" + Num(s.refillStart) + "), got " + Num(s.refillMax)};
}

}  // namespace

// Falls back first to the named network's own defaults, then to a plain NetworkSettings for a name
// that has none. The result is returned by value because the defaults built here end with the
// call.
NetworkSettings AdSettings::For(const std::string& network) const {
  auto it = networks.find(network);
  if (it != networks.end()) return it->second;
  AdSettings d = DefaultAdSettings();
  auto dt = d.networks.find(network);
  return dt == d.networks.end() ? NetworkSettings{} : dt->second;
}

// The keys set here are also the network names ReadAdSettings accepts. Its "unknown network"
// message lists them by hand, so a new network has to be added in both places.
AdSettings DefaultAdSettings() {
  AdSettings s;
  s.networks["Admob"] = AdmobNetwork::Defaults();
  s.networks["Vistro"] = VistroNetwork::Defaults();
  s.networks["Facebook"] = FacebookNetwork::Defaults();
  s.networks["AdColony"] = AdColonyNetwork::Defaults();
  s.networks["Chartboost"] = ChartboostNetwork::Defaults();
  return s;
}

// Stops at the first problem found. The Refusal thrown by the field readers is caught here and
// turned into `error`.
bool ReadAdSettings(const std::string& path, AdSettings& settings, std::string& error) {
  json root;
  if (!ReadJsonFile(path, root, error)) return false;
  if (!root.is_object()) {
    error = BareName(path) + ": expected an object with one entry per network, got " + TypeName(root);
    return false;
  }
  // Starts from the defaults and not from the caller's settings, so values from an earlier read do
  // not carry over.
  AdSettings result = DefaultAdSettings();
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& network = it.key();
    // Uses find because operator[] would quietly create an entry for a misspelt network.
    auto slot = result.networks.find(network);
    if (slot == result.networks.end()) {
      error = BareName(path) + ": network " + QuoteName(network) +
              ": unknown network (Admob, Vistro, Facebook, AdColony, Chartboost)";
      return false;
    }
    try {
      ReadNetwork(network, *it, slot->second);
    } catch (const Refusal& r) {
      error = BareName(path) + ": network " + QuoteName(network) + ": " + (r.field.empty() ? "" : r.field + ": ") +
              r.message;
      return false;
    }
  }
  // Reached only once the whole file has passed, which keeps a partly read result away from the
  // caller.
  settings = std::move(result);
  return true;
}

}  // namespace sr::adnet
