/*
 * Holds the forms' scale factor, 1.0 until something assigns it.
 */
#include "util/UiScale.h"

double uiScaleFactor = 1.0;
