#pragma once
// Registers the editors of sequences, directories, libraries, database links, synonyms, roles,
// users, materialized views and their logs (and the new-synonym route), at start-up.

namespace USchemaObjectEditors {
void Register();
} // namespace USchemaObjectEditors
