#pragma once

// Logical DPI of the primary screen divided by 96, set by main before any
// window exists; forms scale their fixed sizes by it.
extern double uiScaleFactor;
