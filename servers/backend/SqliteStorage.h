#pragma once
// Private: the SQLite implementation of Storage.
#include <memory>
#include <string>

#include "servers/backend/Storage.h"

namespace backend {

std::unique_ptr<Storage> OpenSqlite(const std::string& path, const StorageOptions& options,
                                    std::string& error);

}  // namespace backend
