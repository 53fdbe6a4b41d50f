#pragma once
// Private: the PostgreSQL implementation of Storage (libpq).
#include <memory>
#include <string>

#include "servers/backend/Storage.h"

namespace backend {

std::unique_ptr<Storage> OpenPostgres(const std::string& url, const StorageOptions& options,
                                      std::string& error);

// "?" placeholders to "$1", "$2", ... (quoted literals are left alone).
std::string NumberPlaceholders(std::string_view sql);

// The URL with any password replaced by "***".
std::string RedactUrl(const std::string& url);

}  // namespace backend
