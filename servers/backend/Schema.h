#pragma once
// Versioned schema migrations, run at start in order; each runs once, in its own transaction.
#include <string>

namespace backend {

class Storage;

// Brings the schema up to the newest version. False (and error set) on failure.
bool MigrateSchema(Storage& storage, std::string& error);

// The newest schema version this build knows.
int LatestSchemaVersion();

}  // namespace backend
