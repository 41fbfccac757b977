#pragma once

// Installs the maker of the WH adapter with the trade engine's
// LOCCTPObjectFactory: LOCWenHuaCTPObject for kind 6. Called once at
// start-up.
void installWenHuaCTPObjects();
