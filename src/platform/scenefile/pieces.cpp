// Shared pieces: files of templates that scenes and other pieces name in "uses", each checked
// once and kept until it, or a piece under it, changes on disk.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/scenefile/backend/scene_builder.h"

namespace sr {
namespace scenefile {

std::optional<Stamp> StampOf(const std::string& path) {
  std::error_code timeError, sizeError;
  Stamp s{fs::last_write_time(path, timeError), fs::file_size(path, sizeError)};
  if (timeError || sizeError) return std::nullopt;
  return s;
}
bool StillFresh(const Stamps& stamps) {
  for (auto& [path, stamp] : stamps) {
    auto now = StampOf(path);
    if (!now || !(*now == stamp)) return false;
  }
  return true;
}

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(path, ec);
  return ec ? path : c.string();
}

namespace {

std::mutex& PieceLock() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<const Piece>>& PieceCache() {
  static std::map<std::string, std::shared_ptr<const Piece>> c;
  return c;
}

// Builds a piece outside any world; its problems name its own file.
std::shared_ptr<Piece> ReadPiece(const std::string& path, const std::vector<std::string>& using_) {
  auto piece = std::make_shared<Piece>();
  if (auto st = StampOf(path)) piece->stamps.emplace_back(path, *st);
  if (!ParseFile(path, piece->doc, piece->problems)) return piece;
  if (piece->doc.is_object())
    for (const char* k : {"objects", "settings", "clips"})
      if (piece->doc.contains(k))
        piece->problems.push_back(BareName(path) + ": " + k +
                                  ": a shared piece holds templates (and the pieces it uses) only");
  Builder b(path, piece->problems);
  b.SetUsing(using_);
  if (!b.Run(piece->doc)) b.MarkFailed();
  if (!piece->problems.empty()) b.MarkFailed();
  piece->table = b.table();
  piece->uses = std::move(b.uses());
  for (auto& s : b.stamps()) piece->stamps.push_back(s);
  return piece;
}
}  // namespace

std::shared_ptr<const Piece> GetPiece(const std::string& path, const std::string& key,
                                      const std::vector<std::string>& using_) {
  {
    std::lock_guard<std::mutex> lock(PieceLock());
    auto it = PieceCache().find(key);
    if (it != PieceCache().end() && StillFresh(it->second->stamps)) return it->second;
  }
  // Read without the lock: the piece's own uses come back here.
  std::shared_ptr<const Piece> piece = ReadPiece(path, using_);
  // A refused piece is read again next time: its refusal may come from the way it was reached
  // (a ring, the depth).
  std::lock_guard<std::mutex> lock(PieceLock());
  if (piece->problems.empty()) PieceCache()[key] = piece;
  else PieceCache().erase(key);
  return piece;
}

// "uses": ["prefabs/hud.json"]: the pieces' templates are named here as if they were this
// file's own. A refused piece refuses this file too, its own lines first.
void Builder::ReadUses(const json& uses) {
  if (!uses.is_array()) {
    Problem("uses", "expected a list of piece files, got " + Describe(uses));
    return;
  }
  for (auto& u : uses) {
    if (!u.is_string() || u.get<std::string>().empty()) {
      Problem("uses", "expected a piece file path, got " + Describe(u));
      continue;
    }
    std::string name = u.get<std::string>();
    std::string where = "uses: " + Quote(name);
    if (name.find("..") != std::string::npos || fs::path(name).is_absolute()) {
      Problem(where, "a piece path stays inside the asset folders (no \"..\", not absolute)");
      continue;
    }
    std::string found = AssetStore::Get().Resolve(name);
    if (found.empty()) {
      Problem(where, "no such piece in the asset folders");
      continue;
    }
    std::string path = CanonicalPath(found);
    std::vector<std::string> chain = using_;
    chain.push_back(CanonicalPath(file_));
    if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
      std::string ring;
      for (auto i = std::find(chain.begin(), chain.end(), path); i != chain.end(); ++i) ring += BareName(*i) + " -> ";
      Problem(where, "pieces use each other in a ring: " + ring + BareName(path));
      continue;
    }
    if (static_cast<int>(chain.size()) > kMaxNesting) {
      Problem(where, "pieces use pieces deeper than " + std::to_string(kMaxNesting));
      continue;
    }
    std::shared_ptr<const Piece> piece = GetPiece(found, path, chain);
    for (auto& [p, st] : piece->stamps) stamps_.emplace_back(p, st);
    if (!piece->problems.empty()) {
      for (auto& line : piece->problems) problems_.push_back(line);
      Problem(where, "the piece is refused");
      continue;
    }
    uses_.push_back(piece);
    for (auto& [id, e] : piece->table->byName) {
      auto [at, added] = table_->byName.emplace(id, e);
      // The same piece reached along two paths brings the same template twice.
      if (!added && at->second.built != e.built)
        Problem(where,
                "template " + Quote(id) + " comes from " + BareName(at->second.file) + " and " + BareName(e.file));
    }
  }
}

}  // namespace scenefile
}  // namespace sr
