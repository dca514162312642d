// SQLite's memory, kept: the library this game links is built without per-connection
// lookaside, so every statement step (its cells, records, savepoints) reaches malloc.
#pragma once
#include "platform/backend_only.h"

namespace sr {

// Before the first SQLite call of the process (both stores call it before they open): SQLite
// then takes its blocks from lists of freed ones, by size, and asks the system only for a
// size it has not held that many of at once before, so a store's write during play (a
// finish's progress) reuses what the start's writes freed. Process-wide; later calls, or a
// call once SQLite has started, change nothing. Left off under AddressSanitizer, which must
// see SQLite's own blocks come and go.
void KeepSqliteMemory();

}  // namespace sr
