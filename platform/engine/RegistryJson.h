#pragma once
// Private to the engine: reading and writing registered values as JSON.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Registry.h"

namespace eng::content {

using Json = nlohmann::json;

// Turns a reference value of a file (a path) into an object, or checks that it would resolve.
class RefReader {
public:
    virtual ~RefReader() = default;
    // `out` is null when only checking. False with `error` for a reference that does not resolve.
    virtual bool Resolve(const Json& value, const ValueType& type, Object** out, std::string& error) = 0;
};

// Turns a referenced object into a value that a RefReader of the same context reads back.
class RefWriter {
public:
    virtual ~RefWriter() = default;
    virtual Json Write(Object* target) = 0;
};

struct ReadContext {
    const ComponentRegistry* registry = nullptr;
    RefReader* refs = nullptr;                               // null: only empty references are allowed
    std::function<bool(const std::string&)> templateExists;  // null: template names are not checked
};

// Reads `value` into `target` (null: check only). On failure `error` holds the message and `where`
// the path inside the value ("[2].damage"), both for one error line.
bool ReadValue(const ReadContext& context, const ValueType& type, const Json& value, void* target,
               std::string& error, std::string& where);
// Reads the fields of a registered type from a JSON object; keys in `skip` are left to the caller.
bool ReadFields(const ReadContext& context, const TypeEntry& entry, const Json& object, void* self,
                std::string& error, std::string& where, std::initializer_list<std::string_view> skip = {});
// Reads one field (custom or typed). `self` null: check only.
bool ReadField(const ReadContext& context, const TypeEntry& entry, const FieldInfo& field, const Json& value,
               void* self, std::string& error, std::string& where);

void WriteValue(const ComponentRegistry& registry, const ValueType& type, const void* source, Json& out,
                RefWriter* refs);
void WriteFields(const ComponentRegistry& registry, const TypeEntry& entry, const void* self, Json& out,
                 RefWriter* refs);

// Parses a content file; a syntax error gives one line with the file, line and column.
bool ParseJson(const std::string& text, const std::string& file, Json& out, std::string& error);
// Reads and parses a content file.
bool LoadJsonFile(const std::string& path, const std::string& file, Json& out, std::string& error);

// "a string", "a number"... for error lines.
std::string JsonTypeName(const Json& value);
// A name or value from a content file as an error line shows it: in single quotes, with
// backslashes, quotes and control characters escaped, so the line stays one line whatever the
// file holds.
std::string Quoted(std::string_view text);
// "file.json: object 'A/B', component 'Gun', field 'ammo': message" with the empty parts left out;
// the names are Quoted, and control characters in the message are escaped too.
std::string ContentError(const std::string& file, const std::string& objectPath, const std::string& component,
                         const std::string& field, const std::string& message);

}  // namespace eng::content
