#pragma once
// Fills the result-view routes (framework/UResultViews.h) with this folder's result page,
// statistics frame, value editor and cursor viewer.

namespace UResultViewsRoutes {
void RegisterRoutes();
}
