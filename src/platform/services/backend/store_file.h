// The files the game keeps in its data folder (the preference store, the analytics file):
// private to the player whatever the umask, and never anything but a regular file, so that
// a FIFO or a device put in a store's place cannot hold the game in a blocking open.
#pragma once
#include "platform/backend_only.h"

#include <string>

namespace sr {

// Creates the missing folders of `dir`, each 0700 (set after creation: the umask cannot
// widen them, but it can narrow them to nothing). Folders that already exist are left as
// they are: a --data-dir may name a folder that other programs share. False with `why` when
// `dir` cannot be made or is not a folder.
bool MakePrivateFolder(const std::string& dir, std::string& why);

// Makes `path` usable as a store file: refused by name when it, or its folder, is there but
// is not what it should be (a FIFO, a device, a folder); created empty with 0600 when
// missing; an existing file, and the log files beside it, lose their group and other bits
// (a file made read-only stays read-only). Never opens anything but a regular file.
bool PrepareStoreFile(const std::string& path, std::string& why);

// What is at `path` when it is not a regular file ("a FIFO", "a folder", ...); empty for a
// regular file or nothing at all.
std::string NotARegularFile(const std::string& path);

}  // namespace sr
