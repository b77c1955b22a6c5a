// What an SQLite failure means for the player: its kind, its cause in a few words and what to do.
// Shared by opening (store_open.cpp) and writing (settings_store.cpp); not for callers.
#pragma once

#include "platform/store/store_error.h"

namespace cb {

// The kind of a failed open or write by SQLite's extended result code; `fallback` for codes
// that say nothing more specific.
StoreErrorKind KindOfFailure(int sqliteCode, StoreErrorKind fallback);

}  // namespace cb
