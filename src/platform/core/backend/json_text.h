// Reading JSON that comes from outside (scene files, build lists, settings): a size limit
// before the read, a nesting limit, and every failure of the parser as one refusal line.
#pragma once
#include "platform/backend_only.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace sr {

// Deeper nesting than any file of ours uses; walks over a parsed document may recurse this far.
constexpr int kMaxJsonDepth = 64;
// A file larger than this is refused before it is read.
constexpr std::uintmax_t kMaxJsonFileBytes = 64u << 20;

// Parses `text` into `doc`. On failure `error` is "line L, column C: what went wrong".
bool ParseJsonText(const std::string& text, nlohmann::json& doc, std::string& error);
bool ParseJsonText(const std::string& text, nlohmann::ordered_json& doc, std::string& error);

// Reads and parses the file at `path`. On failure `error` starts with the path.
bool ReadJsonFile(const std::string& path, nlohmann::json& doc, std::string& error);
bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& doc, std::string& error);

// Reads the file at `path` whole, refusing one larger than kMaxJsonFileBytes.
bool ReadLimitedText(const std::string& path, std::string& text, std::string& error);

}  // namespace sr
