#pragma once
// The view editor's own preference: whether a view's script lists its columns.

namespace UFrmViewEditor {

// Key "ViewEditor_CBAddFieldsListIntoViewScript" of section "ViewEditor" in the
// preferences file; false when missing.
bool ReadAddFieldsListIntoViewScript();
// Writes the key, keeping everything else the file holds.
void WriteAddFieldsListIntoViewScript(bool value);

} // namespace UFrmViewEditor
